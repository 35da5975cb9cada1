#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// The threads that free the pieces of closed documents, so that closing a large piece does not
// wait while it is taken apart. Every thread is owned and joined: a wait joins those that
// ended, each new one joins those that ended before it, and at the end of the process the one
// object of the process joins the rest before the statics made before it go. So no piece
// outlives the process, and none is still being freed while the process ends.
//
// A child of fork() has none of the threads: fork only after a wait that found none running.
class MCFreeingThreads {
public:
    // The process's own, made at its first use (a document's first close, as a rule).
    static MCFreeingThreads& Instance();

    MCFreeingThreads() = default;
    ~MCFreeingThreads();
    MCFreeingThreads(const MCFreeingThreads&) = delete;
    MCFreeingThreads& operator=(const MCFreeingThreads&) = delete;

    // Runs work on a thread of its own; once closed, or when no thread can be had, on the
    // calling thread before it returns.
    void Run(std::function<void()> work);
    // Waits at most timeout until no work runs any more, and joins the threads that ended;
    // true when none runs.
    bool Wait(std::chrono::milliseconds timeout);
    // Later work runs on the thread that hands it over.
    void Close();

private:
    struct Worker {
        std::function<void()> work;
        std::thread thread;
        bool ended = false;
    };
    void Body(Worker& worker);
    // With the lock held: the workers whose work ended, taken out to be joined.
    std::list<Worker> TakeEnded();

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::list<Worker> m_workers;
    bool m_closed = false;
};
