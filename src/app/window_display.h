#pragma once
// Whether the window can open here, decided before Qt is touched: without a
// display Qt's platform plugin aborts the whole process, and the user learns
// nothing about the headless station.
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

// The one line (with its end) that says so and points to --headless.
const char* noDisplayText();

}  // namespace veltrin
