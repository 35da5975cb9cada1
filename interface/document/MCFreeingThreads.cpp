#include "interface/document/MCFreeingThreads.h"

#include "platform/core/AltSignalStack.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <pthread.h>

MCFreeingThreads& MCFreeingThreads::Instance()
{
    static MCFreeingThreads threads;
    return threads;
}

MCFreeingThreads::MCFreeingThreads()
{
    // Handlers registered later are called first before a fork: these wait for the workers
    // before the allocator's and the page pool's own handlers take their locks.
    ::pthread_atfork(&MCFreeingThreads::BeforeFork, &MCFreeingThreads::AfterFork, &MCFreeingThreads::AfterFork);
}

MCFreeingThreads::~MCFreeingThreads()
{
    std::list<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        Hurry();
        workers.splice(workers.end(), m_workers);
    }
    for (Worker& worker : workers)
        worker.thread.join();
}

void MCFreeingThreads::Run(std::function<void()> work, std::function<void()> whenQuiet)
{
    std::list<Worker> ended;
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_closed) {
            ended = TakeEnded();
            // Listed before the thread starts, under the lock a wait takes, so a wait never
            // sees a moment with no work listed while some is about to run.
            Worker& worker = m_workers.emplace_back();
            worker.work = std::move(work);
            worker.whenQuiet = std::move(whenQuiet);
            worker.handedOver = ++m_handedOver;
            // A worker still waiting for its quiet leaves the memory to this one.
            m_wake.notify_all();
            try {
                worker.thread = std::thread(&MCFreeingThreads::Body, this, std::ref(worker));
                started = true;
            } catch (const std::system_error&) {
                work = std::move(worker.work);
                m_workers.pop_back();
            }
        }
    }
    for (Worker& worker : ended)
        worker.thread.join();
    if (!started)
        work();
}

bool MCFreeingThreads::Wait(std::chrono::milliseconds timeout)
{
    std::list<Worker> ended;
    bool idle = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        Hurry();
        idle = m_idle.wait_for(lock, timeout, [this] {
            return std::all_of(m_workers.begin(), m_workers.end(), [](const Worker& w) { return w.ended; });
        });
        ended = TakeEnded();
    }
    for (Worker& worker : ended)
        worker.thread.join();
    return idle;
}

void MCFreeingThreads::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
}

void MCFreeingThreads::Body(Worker& worker)
{
    const plat::AltSignalStack altStack;
    worker.work();
    // What the work held goes on this thread too.
    worker.work = nullptr;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (worker.whenQuiet) {
        const bool stirred = m_wake.wait_for(lock, kQuiet, [this, &worker] {
            return m_handedOver != worker.handedOver || m_hurried >= worker.handedOver;
        });
        std::function<void()> whenQuiet = std::move(worker.whenQuiet);
        if (!stirred) {
            lock.unlock();
            whenQuiet();
            whenQuiet = nullptr;
            lock.lock();
        }
    }
    worker.ended = true;
    m_idle.notify_all();
}

void MCFreeingThreads::Hurry()
{
    m_hurried = m_handedOver;
    m_wake.notify_all();
}

void MCFreeingThreads::BeforeFork()
{
    MCFreeingThreads& threads = Instance();
    std::unique_lock<std::mutex> lock(threads.m_mutex);
    threads.Hurry();
    threads.m_idle.wait(lock, [&threads] {
        return std::all_of(threads.m_workers.begin(), threads.m_workers.end(), [](const Worker& w) { return w.ended; });
    });
    // An ended worker takes no lock any more, so it is joined with the lock held.
    for (Worker& worker : threads.m_workers)
        worker.thread.join();
    threads.m_workers.clear();
    lock.release();
}

void MCFreeingThreads::AfterFork()
{
    Instance().m_mutex.unlock();
}

std::list<MCFreeingThreads::Worker> MCFreeingThreads::TakeEnded()
{
    std::list<Worker> ended;
    for (auto at = m_workers.begin(); at != m_workers.end();) {
        const auto next = std::next(at);
        if (at->ended)
            ended.splice(ended.end(), m_workers, at);
        at = next;
    }
    return ended;
}
