// The UDP audio source on arbitrary datagrams: empty, odd, oversized and
// ordinary ones in any order. Whole even datagrams up to 64 KiB become
// samples in order, the rest are dropped whole and counted, and stop()
// always returns. A socket pair stands in for the network so that no
// datagram is lost and the result is exact.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "audio/udp_audio_source.h"
#include "source_checks.h"

using namespace veltrin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds) != 0)
        std::abort();
    const int sndbuf = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);

    AudioSourceOptions options;
    options.captureChannel = data[0] % 3;
    TBufBufFifo fifo;
    fuzz::NullPoster poster;
    UdpAudioSource source(fds[0], options);  // closes fds[0] on stop()
    VELTRIN_FUZZ_CHECK(source.open().empty());
    source.start(fifo, poster);

    // Records of a length byte and that many bytes; 0xFF sends one datagram
    // just over the largest the source takes, 0xFE one of exactly that size.
    std::vector<std::uint8_t> accepted;
    std::uint64_t sent = 0, dropped = 0;
    std::vector<std::uint8_t> datagram;
    for (std::size_t at = 1; at < size;) {
        const std::uint8_t code = data[at++];
        if (code >= 0xFE) {
            datagram.assign(UdpAudioSource::kMaxDatagramBytes + (code == 0xFF ? 2 : 0), code);
        } else {
            const std::size_t n = std::min<std::size_t>(code, size - at);
            datagram.assign(data + at, data + at + n);
            at += n;
        }
        if (::send(fds[1], datagram.data(), datagram.size(), 0) != static_cast<ssize_t>(datagram.size()))
            std::abort();
        ++sent;
        if (datagram.empty() || datagram.size() % 2 || datagram.size() > UdpAudioSource::kMaxDatagramBytes)
            ++dropped;
        else
            accepted.insert(accepted.end(), datagram.begin(), datagram.end());
    }
    // Only whole buffers go in; the partial one waits for more datagrams.
    const std::vector<std::int16_t> samples = fuzz::littleEndianSamples(accepted);
    const std::size_t wholeBuffers = samples.size() / 8192;
    fuzz::waitOrTrap([&] {
        const AudioSourceStats s = source.stats();
        return s.datagramsReceived == sent && s.buffersQueued == wholeBuffers;
    });
    source.stop();
    ::close(fds[1]);

    const AudioSourceStats stats = source.stats();
    VELTRIN_FUZZ_CHECK(stats.datagramsDropped == dropped);
    VELTRIN_FUZZ_CHECK(source.failure().empty());
    VELTRIN_FUZZ_CHECK(!source.ended());  // a network source has no end
    VELTRIN_FUZZ_CHECK(fuzz::checkQueuedAudio(fifo, samples, options.captureChannel) == wholeBuffers);
    VELTRIN_FUZZ_CHECK(stats.framesQueued == wholeBuffers * 8192);
    return 0;
}
