#pragma once

#include "interface/InterfaceExport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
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
// What freed pieces leave empty goes back to the system once no piece has been closed for a
// while (kQuiet): a piece opened soon after another was closed takes the same memory again
// instead of having the system hand it out afresh, page by page.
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

    // How long after the last work ended its whenQuiet runs.
    static constexpr std::chrono::milliseconds kQuiet{2000};

    // Runs work on a thread of its own, then, on that thread, whenQuiet (when given) once
    // kQuiet passed with no later work handed over and no wait. Once closed, or when no thread
    // can be had, work runs on the calling thread before it returns, and whenQuiet not at all.
    void Run(std::function<void()> work, std::function<void()> whenQuiet = {});
    // Waits at most timeout until no work runs any more, and joins the threads that ended;
    // true when none runs. Work waiting for its quiet ends at once, without its whenQuiet.
    bool Wait(std::chrono::milliseconds timeout);
    // Later work runs on the thread that hands it over.
    void Close();

private:
    MCFreeingThreads();

    struct Worker {
        std::function<void()> work;
        std::function<void()> whenQuiet;
        // The count of work handed over when this was.
        uint64_t handedOver = 0;
        std::thread thread;
        bool ended = false;
    };
    void Body(Worker& worker);
    // With the lock held: the workers waiting for their quiet end that wait.
    void Hurry();
    // With the lock held: the workers whose work ended, taken out to be joined.
    std::list<Worker> TakeEnded();
    // Around a fork of the process: waits for every worker and joins it, and holds the lock
    // across the fork so that none starts before it is done.
    static void BeforeFork();
    static void AfterFork();

    std::mutex m_mutex;
    std::condition_variable m_idle;
    // Wakes the workers waiting for their quiet.
    std::condition_variable m_wake;
    std::list<Worker> m_workers;
    uint64_t m_handedOver = 0;
    // Work handed over up to this count has its whenQuiet left out.
    uint64_t m_hurried = 0;
    bool m_closed = false;
};
