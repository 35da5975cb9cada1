/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call from the event loop through a pipe. The handler
 * writes one byte to the pipe's non-blocking write end, a socket notifier on the read end wakes
 * the loop, and Drain empties the pipe and calls heard. The write end is kept in a global atomic,
 * so only one object at a time installs the handlers. That object keeps the previous handlers and
 * restores them in its destructor.
 */
#include "platform/ui/window/TerminateSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace plat::ui {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, read by the handler: a plain descriptor is all it may touch.
std::atomic<int> g_writeEnd{-1};
// The previous actions, indexed like kSignals.
struct sigaction g_previous[std::size(kSignals)];

void writeByte(int)
{
    // write may change errno under the interrupted code, so errno is restored afterwards.
    const int saved = errno;
    const char byte = 1;
    if (const int fd = g_writeEnd.load(std::memory_order_relaxed); fd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

}  // namespace

TerminateSignals::TerminateSignals(std::function<void()> heard) : m_heard(std::move(heard))
{
    // If another object already holds the pipe, or the pipe cannot be made, nothing is installed
    // and IsInstalled is false.
    if (g_writeEnd.load() >= 0 || ::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Stored before the handlers go in, so a signal arriving right after sigaction finds the pipe.
    g_writeEnd.store(m_pipe[1]);
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { Drain(); });
    struct sigaction action {};
    action.sa_handler = writeByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminateSignals::~TerminateSignals()
{
    if (!m_notifier)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    // Cleared only after the previous handlers are back.
    g_writeEnd.store(-1);
    m_notifier.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TerminateSignals::Drain()
{
    // Signals that came together are one request.
    char bytes[64];
    // The pipe is non-blocking, so read fails once the pipe is empty, which ends the loop.
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_heard)
        m_heard();
}

}  // namespace plat::ui
