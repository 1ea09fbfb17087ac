#pragma once
// Free ports on 127.0.0.1 for the servers and sources a test or benchmark
// starts (no GoogleTest here, so benchmarks can use it too): each was bound
// a moment ago, then let go, so nothing listens on it now.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace veltrin::test {

// type: SOCK_STREAM or SOCK_DGRAM.
inline int freeLoopbackPort(int type)
{
    const int s = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A TCP port.
inline int freePort() { return freeLoopbackPort(SOCK_STREAM); }

// A UDP port (for a station that should listen where nothing is sent).
inline int freeLoopbackUdpPort() { return freeLoopbackPort(SOCK_DGRAM); }

}  // namespace veltrin::test
