// Whether the window may open: decided from the environment and Qt's
// -platform option before Qt is loaded.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/window_display.h"

namespace veltrin {
namespace {

TEST(WindowDisplay, DisplayServerOrAPlatformThatNeedsNone)
{
    struct Case {
        DisplayEnvironment environment;  // DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM, -platform
        bool canOpen;
    };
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
    const char* argv[] = {"veltrin", "--audio", "udp:7355", "--platform", "offscreen", "-platform"};
    const DisplayEnvironment e = DisplayEnvironment::current(6, argv);
    EXPECT_EQ(e.display, ":7");
    EXPECT_EQ(e.waylandDisplay, "");
    EXPECT_EQ(e.qpaPlatform, "");
    EXPECT_EQ(e.platformOption, "offscreen");  // a last -platform without a name is not one
    ::unsetenv("DISPLAY");
}

}  // namespace
}  // namespace veltrin
