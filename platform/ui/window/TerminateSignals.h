#pragma once

#include "platform/ui/PlatUiExport.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace plat::ui {

// Hears the requests from outside to end the program: SIGTERM (the desktop logging out, a kill),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal it was started from closing). The
// signal handler only writes a byte to a pipe; the event loop
// watching it, whichever loop runs (a message box's too), calls heard. One object at a time
// installs the handlers; the previous ones come back when it goes.
class PLATUI_API TerminateSignals {
public:
    explicit TerminateSignals(std::function<void()> heard);
    ~TerminateSignals();
    TerminateSignals(const TerminateSignals&) = delete;
    TerminateSignals& operator=(const TerminateSignals&) = delete;

    // Whether the pipe and the handlers are in place.
    bool IsInstalled() const { return m_notifier != nullptr; }

private:
    void Drain();

    std::function<void()> m_heard;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_pipe[2] = {-1, -1};
};

}  // namespace plat::ui
