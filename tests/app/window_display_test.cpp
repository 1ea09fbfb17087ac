// Whether the window may open: decided from the environment and Qt's
// -platform option before Qt is loaded.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "app/window_display.h"
#include "gateway/loopback_server.h"

namespace veltrin {
namespace {

TEST(WindowDisplay, DisplayServerOrAPlatformThatNeedsNone)
{
    struct Case {
        DisplayEnvironment environment;  // DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, -platform
        bool canOpen;
    };
    // In these cases a DISPLAY or WAYLAND_DISPLAY is enough. Otherwise the platform list,
    // separated by ";", opens when one of its entries needs no server (offscreen, minimal, vnc),
    // and a -platform option replaces QT_QPA_PLATFORM entirely.
    const Case cases[] = {
        {{"", "", "", ""}, false},
        {{":0", "", "", ""}, true},
        {{"", "wayland-0", "", ""}, true},
        {{"", "", "offscreen", ""}, true},  // the GUI tests
        {{"", "", "minimal", ""}, true},
        {{"", "", "vnc:size=800x600", ""}, true},
        {{"", "", "xcb", ""}, false},
        {{"", "", "wayland-egl", ""}, false},
        {{"", "", "wayland;xcb", ""}, false},  // fallbacks that all need a server
        {{"", "", "wayland;offscreen", ""}, true},
        {{"", "", ";", ""}, false},
        {{"", "", "", "offscreen"}, true},
        {{"", "", "offscreen", "xcb"}, false},  // the option comes before the variable
        {{"", "", "xcb", "linuxfb"}, true},
        {{":0", "", "", "xcb"}, true},
    };
    for (const Case& c : cases) {
        const DisplayEnvironment& e = c.environment;
        EXPECT_EQ(windowCanOpen(e), c.canOpen)
            << "DISPLAY=" << e.display << " WAYLAND_DISPLAY=" << e.waylandDisplay
            << " QT_QPA_PLATFORM=" << e.qpaPlatform << " -platform " << e.platformOption;
    }
}

TEST(WindowDisplay, ReadsTheEnvironmentAndThePlatformOption)
{
    ::setenv("DISPLAY", ":7", 1);
    ::setenv("WAYLAND_DISPLAY", "", 1);
    ::unsetenv("QT_QPA_PLATFORM");
    // "--platform" is read as the option as well, and a final "-platform" with no name after it is
    // ignored, so the earlier "offscreen" stands.
    const char* argv[] = {"veltrin", "--audio", "udp:7355", "--platform", "offscreen", "-platform"};
    const DisplayEnvironment e = DisplayEnvironment::current(6, argv);
    EXPECT_EQ(e.display, ":7");
    EXPECT_EQ(e.waylandDisplay, "");
    EXPECT_EQ(e.qpaPlatform, "");
    EXPECT_EQ(e.platformOption, "offscreen");  // a last -platform without a name is not one
    ::unsetenv("DISPLAY");
}

TEST(WindowDisplay, QtTalksToTheXServerOnlyWhenNothingElseIsChosen)
{
    struct Case {
        DisplayEnvironment environment;
        bool usesX11;
    };
    // Here X11 is used only with a DISPLAY, no Wayland display, and a platform that is absent or
    // starts with xcb. A -platform option overrides the variable here too.
    const Case cases[] = {
        {{":0", "", "", ""}, true},
        {{":0", "", "xcb", ""}, true},
        {{":0", "", "xcb;offscreen", ""}, true},
        {{":0", "wayland-0", "", ""}, false},
        {{":0", "", "offscreen", ""}, false},
        {{":0", "", "xcb", "offscreen"}, false},
        {{"", "", "", ""}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowUsesX11(c.environment), c.usesX11)
            << "DISPLAY=" << c.environment.display << " WAYLAND_DISPLAY=" << c.environment.waylandDisplay
            << " QT_QPA_PLATFORM=" << c.environment.qpaPlatform << " -platform " << c.environment.platformOption;
}

// A listening socket in the abstract namespace where an X server of display
// `number` would listen.
int abstractXServer(int number)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // sun_path[0], zeroed by a{}, puts the name in Linux's abstract namespace. The length counts
    // that byte and the name but no terminator, because abstract names are delimited by length.
    std::memcpy(a.sun_path + 1, path.c_str(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    // If bind or listen fails, for example because the name is taken, the socket is closed and -1
    // is returned.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(WindowDisplay, ADisplayThatTakesNoConnectionIsUnreachable)
{
    using namespace std::chrono_literals;
    // Display numbers far above any a machine runs, local and over TCP.
    const int local = 40000 + ::getpid() % 20000;
    const int server = abstractXServer(local);
    ASSERT_NE(server, -1);
    std::uint16_t port = 0;
    const int tcp = test::openListener("127.0.0.1", 0, port);
    ASSERT_NE(tcp, -1);
    // Display N over TCP listens on port 6000 + N; the test needs a port above 6000 to turn it
    // into a display number.
    if (port <= 6000)
        GTEST_SKIP() << "the free port is below the X range";
    const std::string tcpNumber = std::to_string(port - 6000);

    struct Case {
        std::string display;
        bool reachable;
    };
    const Case cases[] = {
        {":" + std::to_string(local), true},
        {":" + std::to_string(local) + ".0", true},
        {"unix:" + std::to_string(local), true},
        {":" + std::to_string(local + 1), false},
        {"127.0.0.1:" + tcpNumber, true},
        {"127.0.0.1:" + tcpNumber + ".1", true},
        // Forms left to Qt.
        {"garbage", true},
        {":", true},
        {":x", true},
        {"/private/tmp/launch/org.x:0", true},
    };
    // A ".N" screen suffix and the "unix:" host name the same display, while the number one above
    // the listening one has no socket and is unreachable.
    for (const Case& c : cases)
        EXPECT_EQ(x11DisplayReachable(c.display, 2s), c.reachable) << c.display;
    ::close(tcp);
    // Once its listener is closed, connecting to the port is refused. Closing the abstract socket
    // likewise removes its name, so the local display becomes unreachable.
    EXPECT_FALSE(x11DisplayReachable("127.0.0.1:" + tcpNumber, 2s));  // refused now
    ::close(server);
    EXPECT_FALSE(x11DisplayReachable(":" + std::to_string(local), 2s));
}

}  // namespace
}  // namespace veltrin
