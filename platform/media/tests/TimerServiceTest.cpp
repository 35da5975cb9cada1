/*
 * Tests two timer services that share one interface. ManualTimerService moves its clock only when
 * the test calls advance or moves the manual clock directly, so firing order and times can be
 * compared exactly. RealTimerService fires callbacks on a thread of its own, so its tests wait on
 * plat::Event with 5000 ms limits and check bounds rather than exact times. Most callbacks record
 * a name and the clock reading at the moment they run, and the test compares the whole sequence.
 * Lanes from createLane share the service's clock and one firing order.
 */
#include "platform/core/Event.h"
#include "platform/media/ManualTimerService.h"
#include "platform/media/RealTimerService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plat::media {
namespace {

using Fired = std::pair<std::string, uint32_t>;  // which timer, and the clock when it fired

// Timers due at the same moment fire in the order they were set, so A always comes before C. The
// result must not depend on how the 400 ms is split across advance calls, or on the 32-bit
// millisecond clock wrapping.
TEST(ManualTimerServiceTest, PeriodicAndOneShotTimersFireExactlyInDeadlineOrder)
{
    struct Case {
        uint32_t start;
        std::vector<uint32_t> steps;  // the same 400 ms, advanced in different pieces
    };
    // With a start of 0xFFFFFF00, A's fourth tick is due at 0xFFFFFF00 + 400, which wraps to 144.
    // The expected times are built with the same uint32_t addition, so they wrap identically. A
    // start of 0xFFFFFFFF wraps on the very first 1 ms step.
    const Case cases[] = {
        {0, {400}},
        {1000, {50, 50, 150, 150}},
        {0xFFFFFF00u, {400}},  // wraps past 0xFFFFFFFF at 256 ms
        {0xFFFFFF00u, {99, 1, 149, 1, 150}},
        {0xFFFFFFFFu, {1, 99, 300}},
    };
    // A and C are periodic at 100 ms (A set first), B is a one-shot at 250 ms.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"A", 100}, {"C", 100}, {"A", 200}, {"C", 200}, {"B", 250},
        {"A", 300}, {"C", 300}, {"A", 400}, {"C", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start);
        ManualTimerService service(c.start);
        std::vector<Fired> fired;
        // The clock is read inside the callback, when the timer fires. A single advance(400)
        // therefore still records 100, 200 and so on, which shows the service moves the clock to
        // each deadline before calling that timer.
        const auto record = [&](const char* name) { return [&, name] { fired.emplace_back(name, service.clock().nowMs()); }; };
        const uint32_t a = service.setPeriodic(100, 1, record("A"));
        const uint32_t b = service.setOneShot(250, 1, record("B"));
        const uint32_t c2 = service.setPeriodic(100, 1, record("C"));
        EXPECT_NE(a, 0u);
        EXPECT_NE(b, 0u);
        EXPECT_NE(c2, 0u);
        // Ids are non-zero because 0 means refusal, as the next test shows. The three ids must
        // also be distinct.
        EXPECT_EQ((std::set<uint32_t>{a, b, c2}).size(), 3u);
        for (const uint32_t step : c.steps)
            service.advance(step);

        std::vector<Fired> want;
        for (const auto& [name, at] : expected)
            want.emplace_back(name, c.start + at);
        EXPECT_EQ(fired, want);
        EXPECT_EQ(service.clock().nowMs(), c.start + 400);
        EXPECT_EQ(service.activeTimers(), 2u);  // the one-shot has ended
        // A one-shot that has already fired is no longer known, so killing it returns false.
        EXPECT_FALSE(service.kill(b));
        EXPECT_TRUE(service.kill(a));
        EXPECT_TRUE(service.kill(c2));
        EXPECT_EQ(service.activeTimers(), 0u);
    }
}

TEST(ManualTimerServiceTest, ZeroPeriodOrDelayFails)
{
    ManualTimerService service;
    EXPECT_EQ(service.setPeriodic(0, 1, [] {}), 0u);
    EXPECT_EQ(service.setOneShot(0, 1, [] {}), 0u);
    // An empty callback is refused just like a zero period.
    EXPECT_EQ(service.setPeriodic(10, 1, {}), 0u);
    EXPECT_EQ(service.activeTimers(), 0u);
}

// At 10 ms both periodic timers are due. self was set first, so it runs first and kills victim
// before victim's turn, and victim never fires.
TEST(ManualTimerServiceTest, CallbacksMaySetAndKillTimers)
{
    ManualTimerService service;
    std::vector<Fired> fired;
    uint32_t self = 0;
    uint32_t victim = 0;
    int selfCount = 0;
    // Kills itself on its third tick, and at its first kills a timer due at the same moment.
    self = service.setPeriodic(10, 1, [&] {
        fired.emplace_back("self", service.clock().nowMs());
        if (++selfCount == 1) {
            EXPECT_TRUE(service.kill(victim));
        }
        if (selfCount == 3) {
            EXPECT_TRUE(service.kill(self));
        }
    });
    victim = service.setPeriodic(10, 1, [&] { fired.emplace_back("victim", service.clock().nowMs()); });
    // A one-shot that chains another one-shot 5 ms later, within the same advance.
    service.setOneShot(12, 1, [&] {
        fired.emplace_back("first", service.clock().nowMs());
        // The chained delay counts from the clock at the time of the call (12). It fires at 17
        // within the same advance(100).
        service.setOneShot(5, 1, [&] { fired.emplace_back("chained", service.clock().nowMs()); });
    });
    service.advance(100);
    EXPECT_EQ(fired, (std::vector<Fired>{{"self", 10}, {"first", 12}, {"chained", 17}, {"self", 20}, {"self", 30}}));
    EXPECT_EQ(service.activeTimers(), 0u);
    EXPECT_EQ(service.clock().nowMs(), 100u);
}

// The periodic timer is due at 100. The one-shot is set after the clock was moved to 50 without
// firing anything, so its 10 ms delay counts from 50.
TEST(ManualTimerServiceTest, FollowsTheClockMovedDirectly)
{
    ManualTimerService service(0);
    std::vector<uint32_t> at;
    service.setPeriodic(100, 1, [&] { at.push_back(service.clock().nowMs()); });
    service.manualClock().advance(50);
    service.setOneShot(10, 1, [&] { at.push_back(service.clock().nowMs()); });  // due at 60
    service.advance(50);
    EXPECT_EQ(at, (std::vector<uint32_t>{60, 100}));
}

// The outer advance still reaches 5 after the inner call threw std::logic_error.
TEST(ManualTimerServiceTest, AdvanceFromACallbackIsRefused)
{
    ManualTimerService service;
    bool threw = false;
    service.setOneShot(1, 1, [&] {
        try {
            service.advance(1);
        } catch (const std::logic_error&) {
            threw = true;
        }
    });
    service.advance(5);
    EXPECT_TRUE(threw);
    EXPECT_EQ(service.clock().nowMs(), 5u);
}

TEST(ManualTimerServiceTest, LanesKeepTheOneOrderAndTakeTheirTimersWithThem)
{
    ManualTimerService service(1000);
    std::vector<Fired> fired;
    const auto record = [&](const char* name) { return [&, name] { fired.emplace_back(name, service.clock().nowMs()); }; };
    auto lane = service.createLane("lane");
    // The lane shares the service's clock object, not a copy of its reading.
    EXPECT_EQ(&lane->clock(), &service.clock());
    service.setPeriodic(10, 1, record("service"));
    lane->setPeriodic(10, 1, record("lane"));
    // nowNs is in nanoseconds, so 5'000'000 ns is 5 ms and the timer is due at 1005.
    lane->setOneShotAt(service.clock().nowNs() + 5'000'000, record("at"));
    service.advance(20);
    // Destroying the lane also removes its timers. After this only the service's periodic timer
    // fires at 1030, and one timer stays active.
    lane.reset();
    service.advance(10);
    EXPECT_EQ(fired, (std::vector<Fired>{{"at", 1005}, {"service", 1010}, {"lane", 1010}, {"service", 1020},
                                         {"lane", 1020}, {"service", 1030}}));
    EXPECT_EQ(service.activeTimers(), 1u);
}

// "due" is due at 1010 and "past" at 1030, but the clock is already at 1050. advance(0) fires both
// at 1050, in deadline order, and leaves the clock where it is.
TEST(ManualTimerServiceTest, ADeadlineAlreadyPastFiresAtTheNextAdvanceWithoutMovingTheClockBack)
{
    ManualTimerService service(1000);
    std::vector<Fired> fired;
    service.setOneShot(10, 1, [&] { fired.emplace_back("due", service.clock().nowMs()); });
    service.manualClock().advance(50);   // the clock moved on without the timers
    service.setOneShotAt(service.clock().nowNs() - 20'000'000, [&] { fired.emplace_back("past", service.clock().nowMs()); });
    service.advance(0);
    EXPECT_EQ(fired, (std::vector<Fired>{{"due", 1050}, {"past", 1050}}));
    EXPECT_EQ(service.clock().nowMs(), 1050u);
}

TEST(RealTimerServiceTest, OneShotAtFiresNoEarlierThanItsDeadline)
{
    RealTimerService service;
    plat::Event fired(true, false);
    std::atomic<int64_t> firedNs{0};
    // The deadline is 20 ms ahead, given in nanoseconds of the service clock.
    const int64_t deadline = service.clock().nowNs() + 20'000'000;
    ASSERT_NE(service.setOneShotAt(deadline, [&] {
        firedNs = service.clock().nowNs();
        fired.set();
    }), 0u);
    ASSERT_EQ(fired.wait(5000), plat::Event::WaitResult::signalled);
    EXPECT_GE(firedNs.load(), deadline);
}

// The short timer is set about 20 ms after start with a 20 ms delay, so it is due near 40 ms.
// Firing before 400 ms shows the waiting thread noticed the earlier deadline.
TEST(RealTimerServiceTest, WhileWaitingForALaterDeadlineAnEarlierTimerAndAKillAreNoticed)
{
    RealTimerService service;
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    std::atomic<bool> laterFired{false};
    plat::Event earlierFired(true, false);
    std::atomic<int64_t> earlierAfterMs{0};
    const uint32_t later = service.setOneShot(400, 1, [&] { laterFired = true; });
    ASSERT_NE(later, 0u);
    // The timer thread now waits for the later deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(service.setOneShot(20, 1, [&] {
        earlierAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
        earlierFired.set();
    }), 0u);
    ASSERT_EQ(earlierFired.wait(5000), plat::Event::WaitResult::signalled);
    EXPECT_GE(earlierAfterMs.load(), 40);
    EXPECT_LT(earlierAfterMs.load(), 400) << "the earlier timer waited for the later deadline";
    // Killed before its deadline, the later timer never fires.
    EXPECT_TRUE(service.kill(later));
    // The sleep runs past the killed timer's deadline, about 400 ms after start.
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_FALSE(laterFired.load());
}

// The lane's callback blocks until release is set. The service's own timer must still fire
// meanwhile, so the lane's callbacks cannot be serialized with the service's other timers on one
// thread.
TEST(RealTimerServiceTest, ALaneWhoseCallbackBlocksHoldsUpNoOtherTimers)
{
    RealTimerService service;
    auto lane = service.createLane("blocked lane");
    plat::Event entered(true, false);
    plat::Event release(true, false);
    plat::Event other(true, false);
    lane->setOneShot(1, 1, [&] {
        entered.set();
        release.wait(5000);
    });
    ASSERT_EQ(entered.wait(5000), plat::Event::WaitResult::signalled);
    service.setOneShot(1, 1, [&] { other.set(); });
    EXPECT_EQ(other.wait(5000), plat::Event::WaitResult::signalled);
    // Setting release lets the blocked callback return before the lane and the service are
    // destroyed.
    release.set();
}

// A 100 ms period over 1050 ms gives ten deadlines, at 100 through 1000. The bounds allow a few
// skipped ticks and one extra tick at the edge.
TEST(RealTimerServiceTest, PeriodHoldsOnAverageOverASecond)
{
    RealTimerService service;
    std::atomic<int> ticks{0};
    const uint32_t id = service.setPeriodic(100, 10, [&] { ++ticks; });
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    EXPECT_TRUE(service.kill(id));
    // Ten ticks are due; a busy machine may make the service skip one or two late ones,
    // but never fire extra ones.
    EXPECT_GE(ticks.load(), 7);
    EXPECT_LE(ticks.load(), 11);
}

TEST(RealTimerServiceTest, LateTickFiresOnceAndKeepsTheCadence)
{
    RealTimerService service;
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    std::vector<Steady::duration> at;  // only touched on the timer thread until the kill
    plat::Event third(true, false);
    // The first call, near 20 ms, sleeps until about 120 ms. The deadlines from 40 to 120 pass
    // meanwhile, and only one late tick is expected.
    const uint32_t id = service.setPeriodic(20, 1, [&] {
        at.push_back(Steady::now() - start);
        if (at.size() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // misses five ticks
        if (at.size() == 3)
            third.set();
    });
    ASSERT_EQ(third.wait(5000), plat::Event::WaitResult::signalled);
    // kill returns only once no callback is running, as KillWaitsForARunningCallback shows, so the
    // vector is read below only after the timer thread has stopped writing it.
    EXPECT_TRUE(service.kill(id));
    // The overdue tick fires once when the first callback returns (about 120 ms); the other
    // missed ticks are skipped rather than fired in a burst, and the next one falls on the
    // original 20 ms grid.
    ASSERT_GE(at.size(), 3u);
    EXPECT_GE(at[1], std::chrono::milliseconds(120));
    EXPECT_GE(at[2], std::chrono::milliseconds(140));
}

TEST(RealTimerServiceTest, OneShotFiresOnceOnTheTimerThread)
{
    RealTimerService service;
    plat::Event fired(true, false);
    std::atomic<int> calls{0};
    std::thread::id ranOn;
    const uint32_t id = service.setOneShot(10, 1, [&] {
        ranOn = std::this_thread::get_id();
        ++calls;
        fired.set();
    });
    ASSERT_NE(id, 0u);
    ASSERT_EQ(fired.wait(5000), plat::Event::WaitResult::signalled);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // A one-shot that has fired has already ended, so kill returns false. Zero durations are
    // refused by the real service as well.
    EXPECT_FALSE(service.kill(id));
    EXPECT_EQ(service.setPeriodic(0, 1, [] {}), 0u);
    EXPECT_EQ(service.setOneShot(0, 1, [] {}), 0u);
}

TEST(RealTimerServiceTest, KillFromInsideItsCallbackStopsIt)
{
    RealTimerService service;
    plat::Event killed(true, false);
    std::atomic<int> calls{0};
    // The id is written on the test thread and read on the timer thread. The third tick comes near
    // 15 ms, after the assignment has happened.
    std::atomic<uint32_t> id{0};
    std::atomic<bool> killResult{false};
    id = service.setPeriodic(5, 1, [&] {
        if (++calls == 3) {
            // Killing a timer from inside its own callback returns true and does not wait on
            // itself. Otherwise killed would never be set and the wait would time out.
            killResult = service.kill(id);
            killed.set();
        }
    });
    ASSERT_EQ(killed.wait(5000), plat::Event::WaitResult::signalled);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(killResult.load());
    EXPECT_EQ(calls.load(), 3);
}

// kill blocks while the callback is running. The releaser ends the callback after about 30 ms, so
// finished is already true when kill returns.
TEST(RealTimerServiceTest, KillWaitsForARunningCallback)
{
    RealTimerService service;
    plat::Event entered(true, false);
    plat::Event release(true, false);
    std::atomic<bool> finished{false};
    const uint32_t id = service.setOneShot(1, 1, [&] {
        entered.set();
        release.wait();
        finished = true;
    });
    ASSERT_EQ(entered.wait(5000), plat::Event::WaitResult::signalled);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release.set();
    });
    EXPECT_TRUE(service.kill(id));
    EXPECT_TRUE(finished.load());
    releaser.join();
}

}  // namespace
}  // namespace plat::media
