/*
 * Receives 16-bit little-endian audio over UDP and passes each whole datagram's samples to the
 * queue of the shared AudioSourceThread base. A source either binds its own socket in open() from
 * an address and port, or adopts an already bound socket, whose descriptor open() then only
 * checks. run() polls with a 100 ms timeout so the stop flag is looked at regularly, and on each
 * wake-up drains up to 64 datagrams through receiveOne(). receiveOne() keeps atomic counts of
 * received and dropped datagrams. Socket errors are reported through setFailure and followed by a
 * pause of one poll period, so a lasting error does not make the thread spin.
 */
#include "audio/udp_audio_source.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veltrin {

namespace {

constexpr int kPollMilliseconds = 100;
// Datagrams taken per wake-up before the stop flag is looked at again.
constexpr int kDatagramsPerWakeUp = 64;
// A second or so of audio in the kernel, for when the thread is held up.
constexpr int kReceiveBufferBytes = 1 << 20;

}  // namespace

UdpAudioSource::UdpAudioSource(const AudioSourceSpec& where, const AudioSourceOptions& options)
    : AudioSourceThread(options, Flow::Live), where_(where), name_(audioSourceText(where))
{
}

UdpAudioSource::UdpAudioSource(int boundSocket, const AudioSourceOptions& options)
    : AudioSourceThread(options, Flow::Live), name_("udp socket"), fd_(boundSocket), adopted_(true)
{
}

UdpAudioSource::~UdpAudioSource()
{
    stop();
}

std::string UdpAudioSource::open()
{
    // A second call after a successful open returns at once, so the socket is never bound twice.
    if (opened_)
        return {};
    if (adopted_) {
        // fcntl with F_GETFD fails on a descriptor that is not open, which is how a closed adopted
        // socket is told apart here.
        if (fd_ < 0 || ::fcntl(fd_, F_GETFD) < 0)
            return name_ + ": the socket is closed";
        opened_ = true;
        return {};
    }
    sockaddr_storage address{};
    socklen_t length = 0;
    // The range is checked before the narrowing cast below; 70000, for example, would otherwise
    // wrap to port 4464.
    if (where_.port < 0 || where_.port > 65535)
        return name_ + ": bad UDP port " + std::to_string(where_.port);
    const auto port = htons(static_cast<std::uint16_t>(where_.port));
    // Both views alias the same storage. Only the family whose text parses gets filled in, and
    // length tells bind how much of the storage to read.
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    // The address text is tried as IPv4 first, then as IPv6.
    if (inet_pton(AF_INET, where_.address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = port;
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, where_.address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = port;
        length = sizeof *v6;
    } else {
        return name_ + ": bad address " + where_.address;
    }
    const int fd = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return name_ + ": cannot make a UDP socket: " + errorText(errno);
    // No SO_REUSEADDR: a port that another program uses must be reported,
    // not shared with it.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) < 0) {
        // errno is saved before close(), which may overwrite it.
        const int error = errno;
        ::close(fd);
        return name_ + ": cannot listen on " + where_.address + " port " + std::to_string(where_.port) + ": " +
               errorText(error);
    }
    fd_ = fd;
    opened_ = true;
    return {};
}

// Asks the kernel for the port actually bound, which differs from the requested one when port 0
// let the system choose. It gives 0 when there is no socket or the family is neither IPv4 nor
// IPv6.
int UdpAudioSource::boundPort() const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        return 0;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

void UdpAudioSource::closeInput()
{
    if (fd_ >= 0)
        ::close(fd_);
    // With fd_ at -1, a second call does nothing and boundPort gives 0.
    fd_ = -1;
}

void UdpAudioSource::run()
{
    datagram_.assign(kMaxDatagramBytes + 1, 0);
    while (!stopRequested()) {
        const int ready = waitForInput(fd_, kPollMilliseconds);
        // A poll error other than EINTR is reported, then the thread waits one poll period. ready
        // stays negative, so the continue below starts the loop over.
        if (ready < 0 && errno != EINTR) {
            setFailure(name_ + ": " + errorText(errno));
            sleepFor(std::chrono::milliseconds(kPollMilliseconds));
        }
        if (ready <= 0)
            continue;
        // The batch ends at the first read that finds nothing, so a wake-up costs at most 64 recv
        // calls before the stop flag is checked again.
        for (int i = 0; i < kDatagramsPerWakeUp && !stopRequested(); ++i)
            if (!receiveOne())
                break;
    }
}

bool UdpAudioSource::receiveOne()
{
    // MSG_TRUNC: the datagram's real length, even when it did not fit.
    const ssize_t n = ::recv(fd_, datagram_.data(), datagram_.size(), MSG_TRUNC | MSG_DONTWAIT);
    if (n < 0) {
        // Because of MSG_DONTWAIT, an empty queue shows up as EAGAIN or EWOULDBLOCK; that only
        // ends the batch.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            setFailure(name_ + ": " + errorText(errno));
            sleepFor(std::chrono::milliseconds(kPollMilliseconds));
        }
        return false;
    }
    // Every datagram counts as received, including those dropped just below.
    datagramsReceived_.fetch_add(1, std::memory_order_relaxed);
    const auto bytes = static_cast<std::size_t>(n);
    // An empty datagram, an odd one such as 1001 bytes, or one longer than kMaxDatagramBytes is
    // dropped whole. Returning true lets the batch go on with the next datagram.
    if (bytes == 0 || bytes % 2 != 0 || bytes > kMaxDatagramBytes) {
        // Half a datagram is worse than none: the samples after the gap
        // would be shifted or cut.
        datagramsDropped_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    // Two bytes make one sample: a 960-byte datagram queues 480 samples.
    queueLittleEndian(datagram_.data(), bytes / 2);
    return true;
}

}  // namespace veltrin
