#pragma once
// Whether the window can open here, decided before Qt is touched: without a
// display Qt's platform plugin aborts the whole process, and the user learns
// nothing about the headless station.
#include <chrono>
#include <string>

namespace veltrin {

inline constexpr int kExitNoDisplay = 69;  // EX_UNAVAILABLE

struct DisplayEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string qpaPlatform;     // QT_QPA_PLATFORM
    std::string platformOption;  // the value of Qt's -platform (or --platform) option

    // This process's environment and command line.
    static DisplayEnvironment current(int argc, const char* const* argv);
};

// True when a display server is named, or the Qt platform chosen (the
// -platform option before QT_QPA_PLATFORM) is one that needs none, such as
// offscreen, minimal, eglfs, linuxfb or vnc.
bool windowCanOpen(const DisplayEnvironment& environment);

// True when Qt would talk to the X server that DISPLAY names: DISPLAY is
// set, WAYLAND_DISPLAY is not, and the platform chosen is Qt's default or
// xcb.
bool windowUsesX11(const DisplayEnvironment& environment);

// Whether the X server that DISPLAY names takes connections: its local
// socket (abstract, then in /tmp/.X11-unix) for ":N" and "unix:N", TCP port
// 6000 + N of HOST for "HOST:N", waiting at most `limit`. Qt's X plugin ends
// the process with an abort when it cannot connect, which tells a user with
// a stale DISPLAY (an SSH session's forwarding that is gone) nothing. A
// DISPLAY of another form counts as reachable: Qt decides.
bool x11DisplayReachable(const std::string& display, std::chrono::milliseconds limit);

// The one line (with its end) that says so and points to --headless.
const char* noDisplayText();
// The same for a DISPLAY that names a display that cannot be reached.
std::string unreachableDisplayText(const std::string& display);

}  // namespace veltrin
