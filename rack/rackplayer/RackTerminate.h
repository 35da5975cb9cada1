#pragma once

#include "rack/rackplayer/RackCoreExport.h"

#include "platform/ui/window/TerminateSignals.h"

namespace rack {

// Ends the rack as closing its frame does when it is asked to from outside: SIGTERM (a kill,
// the system going down), SIGINT or SIGHUP (a terminal). A recording under way is finished first and
// the settings are written, so what was recorded is kept whole. One object at a time installs
// the handlers; the previous ones come back when it goes.
class RACKCORE_API RackTerminate {
public:
    RackTerminate();
    RackTerminate(const RackTerminate&) = delete;
    RackTerminate& operator=(const RackTerminate&) = delete;

    // Whether the pipe and the handlers are in place.
    bool installed() const { return m_signals.IsInstalled(); }

private:
    static void onSignal();

    plat::ui::TerminateSignals m_signals;
};

}  // namespace rack
