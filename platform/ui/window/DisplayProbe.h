#pragma once

#include "platform/ui/PlatUiExport.h"

#include <optional>
#include <string>

struct xcb_connection_t;

namespace plat::ui {

// A look at the X display before the application object is made: Qt's X platform plug-in
// aborts when it cannot open its display, and the crash handler would take that for a crash.
// The probe opens the display the plug-in is about to open, so the program can say which one
// it could not open and end. Its connection stays open until released, once the application
// object holds its own: a server that resets when its last client leaves would otherwise reset
// between the two, and refuse the program.
class PLATUI_API DisplayProbe {
public:
    // Opens the display when Qt's platform would be X alone (the "-platform" argument, else
    // QT_QPA_PLATFORM, else the session's default); argv is the program's command line.
    DisplayProbe(int argc, const char* const* argv);
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    // Whether the X display was to be opened and could not be.
    bool unreachable() const { return m_unreachable; }
    // The display's name as given ("-display", else DISPLAY); empty when none is named.
    const std::string& display() const { return m_display; }
    // Closes the probe's own connection.
    void release();

    // The display Qt's X platform would open from argv and the environment (empty: none is
    // named), or none when the platform would not be X, or might fall back to another.
    static std::optional<std::string> xcbDisplay(int argc, const char* const* argv);

private:
    xcb_connection_t* m_connection = nullptr;
    bool m_unreachable = false;
    std::string m_display;
};

}  // namespace plat::ui
