#pragma once

#include "rack/rackplayer/RackCoreExport.h"

#include <memory>

class QSocketNotifier;

namespace rack {

// Ends the rack as closing its frame does when it is asked to from outside: SIGTERM (a kill,
// the system going down) or SIGINT (a terminal). A recording under way is finished first and
// the settings are written, so what was recorded is kept whole. The signal handler only
// writes a byte to a pipe; the event loop watching it does the work. One object at a time
// installs the handlers; the previous ones come back when it goes.
class RACKCORE_API RackTerminate {
public:
    RackTerminate();
    ~RackTerminate();
    RackTerminate(const RackTerminate&) = delete;
    RackTerminate& operator=(const RackTerminate&) = delete;

    // Whether the pipe and the handlers are in place.
    bool installed() const { return m_notifier != nullptr; }

private:
    void onSignal();

    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_pipe[2] = {-1, -1};
};

}  // namespace rack
