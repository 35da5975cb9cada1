#include "platform/ui/window/DisplayProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace plat::ui {

DisplayProbe::DisplayProbe(int argc, const char* const* argv)
{
    const std::optional<std::string> name = xcbDisplay(argc, argv);
    if (!name)
        return;
    m_display = *name;
    m_connection = xcb_connect(name->empty() ? nullptr : name->c_str(), nullptr);
    if (xcb_connection_has_error(m_connection)) {
        release();
        m_unreachable = true;
    }
}

DisplayProbe::~DisplayProbe()
{
    release();
}

void DisplayProbe::release()
{
    // A connection that failed is still an object of its own to free.
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

std::optional<std::string> DisplayProbe::xcbDisplay(int argc, const char* const* argv)
{
    // As Qt reads them: the arguments override the environment, "--x" is "-x".
    const char* platformVariable = std::getenv("QT_QPA_PLATFORM");
    std::string platforms = platformVariable ? platformVariable : "";
    const char* displayVariable = std::getenv("DISPLAY");
    std::string display = displayVariable ? displayVariable : "";
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--"))
            arg.remove_prefix(1);
        if (arg == "-platform")
            platforms = argv[++i];
        else if (arg == "-display")
            display = argv[++i];
    }
    if (platforms.empty()) {
        // A Wayland session may make Wayland the platform.
        const char* session = std::getenv("XDG_SESSION_TYPE");
        if (session && std::string_view(session) == "wayland")
            return std::nullopt;
        platforms = "xcb";
    }
    // A list names platforms to try in turn ("wayland;xcb"), each with its options after ':'.
    std::string_view rest = platforms;
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        if (!entry.empty() && entry.substr(0, entry.find(':')) != "xcb")
            return std::nullopt;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return display;
}

}  // namespace plat::ui
