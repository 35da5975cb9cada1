/*
 * Paces an audio thread against the media clock by turning frames into millisecond deadlines
 * counted from the origin that start() sets. waitUntilFrame() sleeps on a condition variable. On
 * the machine's clock it sleeps for the remaining milliseconds; on any other clock it waits for a
 * one-shot timer of the timer service, armed again whenever the deadline changes. interrupt() ends
 * every wait until the next start(). waitCaughtUp() returns once the paced thread sleeps on a
 * deadline still ahead of the clock.
 */
#include "platform/media/audio/ClockPacer.h"

#include "platform/media/RealClock.h"

#include <chrono>

namespace plat::media {

namespace {

bool reached(uint32_t now, uint32_t deadline)
{
    // The signed difference keeps the order across the millisecond counter's wraparound: now 5
    // against deadline 0xFFFFFFFE gives 7, so the deadline counts as reached.
    return static_cast<int32_t>(now - deadline) >= 0;
}

}  // namespace

ClockPacer::ClockPacer(TimerService& timers)
    : m_timers(timers), m_realClock(dynamic_cast<const RealClock*>(&timers.clock()) != nullptr)
{
}

ClockPacer::~ClockPacer()
{
    // Waits end first; the armed timer is killed next, so its callback cannot run on a destroyed
    // pacer.
    interrupt();
    disarm();
}

void ClockPacer::start(uint32_t sampleRate)
{
    std::lock_guard lock(m_mutex);
    m_rate.store(sampleRate, std::memory_order_release);
    m_origin.store(m_timers.clock().nowMs(), std::memory_order_release);
    m_active = true;
}

uint32_t ClockPacer::originMs() const
{
    return m_origin.load(std::memory_order_acquire);
}

uint64_t ClockPacer::frameAt(uint32_t ms) const
{
    // A time before the origin gives frame 0; for example, 10 ms after the origin at 48000 Hz
    // gives frame 480.
    const int32_t since = static_cast<int32_t>(ms - m_origin.load(std::memory_order_acquire));
    return since <= 0 ? 0 : static_cast<uint64_t>(since) * m_rate.load(std::memory_order_acquire) / 1000;
}

uint64_t ClockPacer::frameAtNs(int64_t ns) const
{
    const MediaTime at = MediaTime::fromNs(ns);
    const int32_t sinceMs = static_cast<int32_t>(at.ms() - m_origin.load(std::memory_order_acquire));
    if (sinceMs < 0)
        return 0;
    // Adds the part of ns below a millisecond, so 1.5 ms after the origin at 48000 Hz gives frame
    // 72 instead of 48.
    const int64_t sinceNs = int64_t{sinceMs} * 1'000'000 + ns % 1'000'000;
    return static_cast<uint64_t>(sinceNs) * m_rate.load(std::memory_order_acquire) / 1'000'000'000;
}

uint32_t ClockPacer::deadlineOf(uint64_t frame) const
{
    // Rounded up: a frame never goes out before its time.
    const uint32_t rate = m_rate.load(std::memory_order_relaxed);
    // Frame 480 at 48000 Hz gives (480000 + 47999) / 48000 = 10 ms; frame 481 gives 11 ms.
    return m_origin.load(std::memory_order_relaxed) + static_cast<uint32_t>((frame * 1000 + rate - 1) / rate);
}

void ClockPacer::disarm()
{
    uint32_t timer = 0;
    {
        std::lock_guard lock(m_mutex);
        timer = m_timer;
        m_timer = 0;
    }
    // Outside the lock: kill() waits for a callback in progress, which takes the lock.
    if (timer)
        m_timers.kill(timer);
}

bool ClockPacer::waitUntilFrame(uint64_t frame)
{
    std::unique_lock lock(m_mutex);
    m_deadline = deadlineOf(frame);
    for (;;) {
        if (!m_active) {
            m_waiting = false;
            m_caughtUp.notify_all();
            return false;
        }
        const uint32_t now = m_timers.clock().nowMs();
        if (reached(now, m_deadline)) {
            m_waiting = false;
            return true;
        }
        if (m_realClock) {
            // The machine's clock needs no timer: sleep until the deadline.
            m_waiting = true;
            m_caughtUp.notify_all();
            m_wake.wait_for(lock, std::chrono::milliseconds(static_cast<int32_t>(m_deadline - now)));
            continue;
        }
        // A new timer is armed only when none is armed or the deadline has moved.
        if (m_timer == 0 || m_timerDue != m_deadline) {
            const uint32_t stale = m_timer;
            const uint32_t due = m_deadline;
            // The callback forgets m_timer only while its generation is current, so a late
            // callback from a replaced timer cannot drop the newer timer's id.
            const uint64_t generation = ++m_timerGeneration;
            m_timer = 0;
            m_timerDue = due;
            // The lock is released because kill() waits for a callback in progress, which takes
            // the mutex.
            lock.unlock();
            if (stale)
                m_timers.kill(stale);
            const uint32_t id = m_timers.setOneShot(due - now, 1, [this, generation] {
                std::lock_guard guard(m_mutex);
                m_firedGeneration = generation;
                if (m_timerGeneration == generation)
                    m_timer = 0;
                m_wake.notify_all();
            });
            lock.lock();
            // A timer that fired already is gone: keeping its id could kill another timer.
            if (m_timerGeneration == generation && m_firedGeneration != generation)
                m_timer = id;
            continue;
        }
        // Marking the thread as waiting lets waitCaughtUp() see that everything up to the clock's
        // time has gone out.
        m_waiting = true;
        m_caughtUp.notify_all();
        m_wake.wait(lock);
    }
}

void ClockPacer::interrupt()
{
    std::lock_guard lock(m_mutex);
    m_active = false;
    m_wake.notify_all();
    m_caughtUp.notify_all();
}

void ClockPacer::waitCaughtUp()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_active)
            return;
        if (m_waiting) {
            if (!reached(m_timers.clock().nowMs(), m_deadline))
                return;
            // The clock passed the deadline without the timer noticing (it was set just
            // after the clock moved): let the paced thread look again.
            m_wake.notify_all();
        }
        m_caughtUp.wait(lock);
    }
}

}  // namespace plat::media
