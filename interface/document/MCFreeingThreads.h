#pragma once

#include "interface/InterfaceExport.h"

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
// A fork waits until every thread has ended and is joined: a child of fork() keeps only the
// thread that forked, so a piece half freed there, or a lock (the allocator's among them) a
// freeing thread held as it forked, would stay so in the child for good.
class INTERFACE_API MCFreeingThreads {
public:
    // The process's own, made at its first use (a document's first close, as a rule).
    static MCFreeingThreads& Instance();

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
    MCFreeingThreads();

    struct Worker {
        std::function<void()> work;
        std::thread thread;
        bool ended = false;
    };
    void Body(Worker& worker);
    // With the lock held: the workers whose work ended, taken out to be joined.
    std::list<Worker> TakeEnded();
    // Around a fork of the process: waits for every worker and joins it, and holds the lock
    // across the fork so that none starts before it is done.
    static void BeforeFork();
    static void AfterFork();

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::list<Worker> m_workers;
    bool m_closed = false;
};
