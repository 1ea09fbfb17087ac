/*
 * These pieces chain into one exchange: connectLoopback opens the socket, sendAll writes the
 * request, readUntil gathers the answer, and parseAnswer splits it into status, lower-cased
 * headers and a body with chunked coding undone. request runs this chain for a single Connection:
 * close request, and get is its GET form. Tests that send raw or unfinished bytes, or hold an
 * event stream open, call the pieces directly.
 */
#pragma once
// A small HTTP/1.1 client over real sockets for the status page's tests:
// raw bytes in, the answer read until the server closes (or a deadline).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

namespace veltrin::test {

// A connected TCP socket to 127.0.0.1:port, or -1.
inline int connectLoopback(int port)
{
    // SOCK_CLOEXEC keeps the socket out of child processes that a test starts with std::system.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket and a failed connect both give -1. The descriptor is closed on a failed
    // connect so it doesn't leak.
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL turns writing to a peer that has closed into an error instead of a SIGPIPE
        // that would end the test process. A short send loops for the rest, and a failed one
        // returns false.
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until the peer closes, until `until` appears in what was read, or
// the deadline.
inline std::string readUntil(int fd, std::chrono::milliseconds limit, const std::string& until = "")
{
    std::string out;
    // The deadline is fixed once, and each poll waits only for the time left, so the whole read is
    // bounded by limit however many reads it takes.
    const auto end = std::chrono::steady_clock::now() + limit;
    char buffer[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error ends reading, and so does recv returning 0, which means the peer
        // closed.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<std::size_t>(n));
        // The marker is searched in everything read so far, so it is found even when split across
        // two reads.
        if (!until.empty() && out.find(until) != std::string::npos)
            break;
    }
    return out;
}

struct HttpAnswer {
    int status = 0;  // 0: no answer (refused or closed)
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

inline HttpAnswer parseAnswer(const std::string& raw)
{
    HttpAnswer a;
    const std::size_t end = raw.find("\r\n\r\n");
    // Without a status line or a blank line ending the headers, status stays 0; an empty read is
    // one such case.
    if (raw.rfind("HTTP/1.", 0) != 0 || end == std::string::npos)
        return a;
    // Offset 9 skips "HTTP/1.x " to the code; for example, "HTTP/1.1 404 Not Found" gives 404.
    a.status = std::atoi(raw.c_str() + 9);
    std::size_t line = raw.find("\r\n") + 2;
    while (line < end) {
        const std::size_t next = raw.find("\r\n", line);
        const std::string h = raw.substr(line, next - line);
        const std::size_t colon = h.find(':');
        if (colon != std::string::npos) {
            std::string name = h.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The value starts after the colon and its spaces. A repeated header name keeps the
            // last value.
            a.headers[name] = h.substr(h.find_first_not_of(' ', colon + 1));
        }
        line = next + 2;
    }
    std::string body = raw.substr(end + 4);
    // operator[] adds an empty transfer-encoding entry when the header is absent. Each chunk is a
    // hex size line, the data, and CRLF; a zero size or a missing line end stops decoding. For
    // example, "5\r\nhello\r\n0\r\n\r\n" gives hello.
    if (a.headers["transfer-encoding"] == "chunked") {
        std::string plain;
        std::size_t at = 0;
        while (at < body.size()) {
            const std::size_t eol = body.find("\r\n", at);
            if (eol == std::string::npos)
                break;
            const std::size_t size = std::strtoul(body.c_str() + at, nullptr, 16);
            if (size == 0)
                break;
            plain += body.substr(eol + 2, size);
            // Skips the size line, the data and the CRLF after the data.
            at = eol + 2 + size + 2;
        }
        body = plain;
    }
    a.body = body;
    return a;
}

// One request with Connection: close.
inline HttpAnswer request(int port, const std::string& method, const std::string& target,
                          const std::string& extraHeaders = "",
                          std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const int fd = connectLoopback(port);
    // A failed connection gives a default answer with status 0.
    if (fd < 0)
        return {};
    // Each extraHeaders line must end in CRLF; the last CRLF ends the header block. A failed send
    // shows up as status 0 once nothing comes back.
    sendAll(fd, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
                    "\r\n");
    // No marker is given, so reading lasts until the server closes or the limit passes.
    const std::string raw = readUntil(fd, limit);
    ::close(fd);
    return parseAnswer(raw);
}

inline HttpAnswer get(int port, const std::string& target) { return request(port, "GET", target); }

}  // namespace veltrin::test
