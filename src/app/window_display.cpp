#include "app/window_display.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace veltrin {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "xcb", "wayland", "wayland-egl" and the like talk to a display server.
bool needsDisplayServer(const std::string& name)
{
    return name == "xcb" || name.rfind("wayland", 0) == 0;
}

// A platform text is a ";" list of fallbacks, each "name:option:option".
// Empty means Qt's default, which looks for a display server.
bool platformNeedsDisplay(const std::string& platform)
{
    std::istringstream entries(platform);
    for (std::string entry; std::getline(entries, entry, ';');) {
        const std::string name = entry.substr(0, entry.find(':'));
        if (!name.empty() && !needsDisplayServer(name))
            return false;
    }
    return true;
}

}  // namespace

DisplayEnvironment DisplayEnvironment::current(int argc, const char* const* argv)
{
    DisplayEnvironment e;
    e.display = environmentValue("DISPLAY");
    e.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
    e.qpaPlatform = environmentValue("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            e.platformOption = argv[i + 1];
    }
    return e;
}

bool windowCanOpen(const DisplayEnvironment& e)
{
    if (!e.display.empty() || !e.waylandDisplay.empty())
        return true;
    return !platformNeedsDisplay(e.platformOption.empty() ? e.qpaPlatform : e.platformOption);
}

const char* noDisplayText()
{
    return "veltrin: no display for the window (DISPLAY and WAYLAND_DISPLAY are unset); "
           "'veltrin --headless' runs the station without one. Try 'veltrin --help'.\n";
}

}  // namespace veltrin
