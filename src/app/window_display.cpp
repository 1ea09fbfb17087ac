/*
 * Decides, from the environment and command line alone, whether a Qt window can open and whether
 * the X server that DISPLAY names answers. DisplayEnvironment::current gathers DISPLAY,
 * WAYLAND_DISPLAY, QT_QPA_PLATFORM and the -platform option; windowCanOpen and windowUsesX11 read
 * only that struct. x11DisplayReachable parses DISPLAY and tries a time-limited nonblocking
 * connect to the local socket or to the TCP port. The two text functions supply the message lines
 * for a missing or an unreachable display.
 */
#include "app/window_display.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace veltrin {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both come out as "".
    return value ? value : "";
}

// "xcb", "wayland", "wayland-egl" and the like talk to a display server.
bool needsDisplayServer(const std::string& name)
{
    // rfind from position 0 is a prefix test: "wayland-egl" matches, "xwayland" does not.
    return name == "xcb" || name.rfind("wayland", 0) == 0;
}

// A platform text is a ";" list of fallbacks, each "name:option:option".
// Empty means Qt's default, which looks for a display server.
bool platformNeedsDisplay(const std::string& platform)
{
    // Empty text never enters the loop and so counts as needing a display.
    std::istringstream entries(platform);
    for (std::string entry; std::getline(entries, entry, ';');) {
        const std::string name = entry.substr(0, entry.find(':'));
        // One fallback that needs no server is enough: "wayland;offscreen" gives false,
        // "xcb;wayland" gives true; empty entries, as in "xcb;;", are skipped.
        if (!name.empty() && !needsDisplayServer(name))
            return false;
    }
    return true;
}

// The platform text Qt reads: the -platform option before QT_QPA_PLATFORM.
const std::string& chosenPlatform(const DisplayEnvironment& e)
{
    // A non-empty option wins even when QT_QPA_PLATFORM is also set.
    return e.platformOption.empty() ? e.qpaPlatform : e.platformOption;
}

// The name of the platform Qt tries first ("" for its default).
std::string firstPlatform(const DisplayEnvironment& e)
{
    const std::string& platform = chosenPlatform(e);
    // For "wayland:opt;xcb" the first entry is "wayland:opt" and the name returned is "wayland".
    const std::string entry = platform.substr(0, platform.find(';'));
    return entry.substr(0, entry.find(':'));
}

// Connects a fresh socket to `address`, waiting at most `limit`.
bool connects(int family, const sockaddr* address, socklen_t length, std::chrono::milliseconds limit)
{
    // Nonblocking so that the wait for the connection can be bounded by poll below.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd == -1)
        return false;
    bool ok = ::connect(fd, address, length) == 0;
    // EINPROGRESS means the connection is still under way; POLLOUT marks its end and SO_ERROR
    // tells whether it succeeded. A poll timeout, a poll error or any other connect failure leaves
    // ok false.
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        ok = ::poll(&p, 1, static_cast<int>(limit.count())) == 1 &&
             ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return ok;
}

bool localDisplayReachable(const std::string& number, std::chrono::milliseconds limit)
{
    // DISPLAY ":0" gives the path "/tmp/.X11-unix/X0".
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (bool abstract : {true, false}) {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // An abstract name starts with a zero byte; X servers on Linux listen on both.
        std::memcpy(a.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
        // The length counts the name bytes with no terminating zero, plus the leading zero byte in
        // the abstract form.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        if (connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&a), length, limit))
            return true;
    }
    return false;
}

bool tcpDisplayReachable(const std::string& host, int number, std::chrono::milliseconds limit)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The port is 6000 plus the display number, so "host:2" tries port 6002; a name that does not
    // resolve counts as unreachable.
    if (::getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0)
        return false;
    bool ok = false;
    // Each resolved address is tried in turn until one connects.
    for (const addrinfo* a = found; a && !ok; a = a->ai_next)
        ok = connects(a->ai_family, a->ai_addr, a->ai_addrlen, limit);
    ::freeaddrinfo(found);
    return ok;
}

}  // namespace

DisplayEnvironment DisplayEnvironment::current(int argc, const char* const* argv)
{
    DisplayEnvironment e;
    e.display = environmentValue("DISPLAY");
    e.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
    e.qpaPlatform = environmentValue("QT_QPA_PLATFORM");
    // i + 1 < argc makes sure the option has a value: a trailing -platform with nothing after it
    // is ignored, and a later one overrides an earlier one.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            e.platformOption = argv[i + 1];
    }
    return e;
}

bool windowCanOpen(const DisplayEnvironment& e)
{
    // A named display server is enough; the platform is not checked then.
    if (!e.display.empty() || !e.waylandDisplay.empty())
        return true;
    return !platformNeedsDisplay(chosenPlatform(e));
}

bool windowUsesX11(const DisplayEnvironment& e)
{
    const std::string first = firstPlatform(e);
    // The platform's fallbacks are not consulted; only the first one decides, and a Wayland
    // display rules out X11.
    return !e.display.empty() && e.waylandDisplay.empty() && (first.empty() || first == "xcb");
}

bool x11DisplayReachable(const std::string& display, std::chrono::milliseconds limit)
{
    // [HOST]:NUMBER[.SCREEN]
    const std::size_t colon = display.rfind(':');
    // rfind takes the last colon, so "::1:0" splits into host "::1" and number "0". A DISPLAY with
    // no colon or with a slash is left to Qt.
    if (colon == std::string::npos || display.find('/') != std::string::npos)
        return true;
    const std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    // After the screen is cut off (":10.0" gives "10") the number must be one to five digits,
    // which also keeps stoi below within int; anything else is left to Qt.
    if (number.empty() || number.size() > 5 ||
        !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isdigit(c); }))
        return true;
    // No host or the host "unix" means the local socket, not TCP.
    if (host.empty() || host == "unix")
        return localDisplayReachable(number, limit);
    return tcpDisplayReachable(host, std::stoi(number), limit);
}

std::string unreachableDisplayText(const std::string& display)
{
    return "veltrin: the display DISPLAY=" + display +
           " cannot be reached; 'veltrin --headless' runs the station without one. Try 'veltrin --help'.\n";
}

const char* noDisplayText()
{
    return "veltrin: no display for the window (DISPLAY and WAYLAND_DISPLAY are unset); "
           "'veltrin --headless' runs the station without one. Try 'veltrin --help'.\n";
}

}  // namespace veltrin
