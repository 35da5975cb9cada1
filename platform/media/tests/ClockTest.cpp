/*
 * Checks the millisecond clocks and the wrapping millisecond time type. A real clock is checked
 * against the monotonic clock read around it. A manual clock moves only through advance, set or
 * setNs, and reads as whole milliseconds cut to 32 bits. nsAt turns a wrapped millisecond back
 * into nanoseconds near the clock's current time.
 */
#include "platform/media/ManualClock.h"
#include "platform/media/RealClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace plat::media {
namespace {

TEST(ClockTest, RealClockFollowsTheMonotonicClock)
{
    const RealClock clock;
    const auto monotonicMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Whole seconds times 1000 plus the whole milliseconds in tv_nsec, cut to 32 bits so it
        // wraps as the clock does.
        return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1'000'000);
    };
    // The reading lies between two readings of the monotonic clock taken around it, however
    // long a busy machine keeps the test from running in between. Differences are taken in
    // unsigned arithmetic, as every user of the clock must.
    const uint32_t before = monotonicMs();
    const uint32_t reading = clock.nowMs();
    const uint32_t after = monotonicMs();
    EXPECT_LE(static_cast<uint32_t>(reading - before), static_cast<uint32_t>(after - before));
    const uint32_t a = clock.nowMs();
    const uint32_t b = clock.nowMs();
    // Two readings taken back to back differ by under a second, even when the unsigned difference
    // crosses the wrap.
    EXPECT_LT(static_cast<uint32_t>(b - a), 1000u);
}

TEST(ClockTest, ManualClockMovesOnlyWhenToldAndWraps)
{
    ManualClock clock(0xFFFFFFF0u);
    EXPECT_EQ(clock.nowMs(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x1'0000'0010, which cut to 32 bits reads 0x10.
    clock.advance(0x20);
    EXPECT_EQ(clock.nowMs(), 0x10u);
    EXPECT_EQ(static_cast<uint32_t>(clock.nowMs() - 0xFFFFFFF0u), 0x20u);
    clock.set(MediaTime(7));
    EXPECT_EQ(clock.nowMs(), 7u);
}

TEST(ClockTest, TheMillisecondReadingIsTheNanosecondReadingCut)
{
    ManualClock clock(0xFFFFFFFFu);
    EXPECT_EQ(clock.nowNs(), int64_t{0xFFFFFFFF} * 1'000'000);
    // Now ms 0xFFFFFFFF plus 1.999999 ms, that is ms 0x1'0000'0000 and 0.999999 ms in; cut to
    // whole ms and to 32 bits it reads 0.
    clock.setNs(clock.nowNs() + 1'999'999);
    EXPECT_EQ(clock.now(), MediaTime(0)) << "wrapped, and the part of a ms below it is dropped";
    clock.set(MediaTime(0xFFFFFFFEu));
    EXPECT_EQ(clock.nowNs(), int64_t{0xFFFFFFFE} * 1'000'000) << "back by the shorter way, onto the whole ms";

    const RealClock real;
    const int64_t before = real.nowNs();
    const MediaTime reading = real.now();
    const int64_t after = real.nowNs();
    // MediaTime minus MediaTime gives a signed count of milliseconds.
    EXPECT_GE(reading - MediaTime::fromNs(before), 0);
    EXPECT_LE(reading - MediaTime::fromNs(before), MediaTime::fromNs(after) - MediaTime::fromNs(before));
}

TEST(ClockTest, NsAtGivesTheStartOfTheNearestMillisecondOfThatName)
{
    ManualClock clock;
    clock.setNs(int64_t{0x1'0000'0005} * 1'000'000 + 700'000);   // ms 5 after the first wrap, 0.7 ms in
    // The clock stands in ms 0x1'0000'0005, so name 3 is 2 ms back, 0xFFFFFFFE is 7 ms back past
    // the wrap and 9 is 4 ms ahead.
    EXPECT_EQ(clock.nsAt(MediaTime(5)), int64_t{0x1'0000'0005} * 1'000'000);
    EXPECT_EQ(clock.nsAt(MediaTime(3)), int64_t{0x1'0000'0003} * 1'000'000);
    EXPECT_EQ(clock.nsAt(MediaTime(0xFFFFFFFEu)), int64_t{0xFFFFFFFE} * 1'000'000) << "before the wrap";
    EXPECT_EQ(clock.nsAt(MediaTime(9)), int64_t{0x1'0000'0009} * 1'000'000) << "ahead";
}

TEST(MediaTimeTest, ComparisonAndDifferenceHoldAcrossTheWrap)
{
    struct Case {
        uint32_t a, b;
        int32_t aMinusB;
    };
    const Case cases[] = {
        {10, 3, 7},
        {3, 10, -7},
        {0x00000005u, 0xFFFFFFFBu, 10},    // a lies 10 ms after b, past the wrap
        {0xFFFFFFFBu, 0x00000005u, -10},
        {0x7FFFFFFFu, 0u, 0x7FFFFFFF},     // the farthest apart two times may lie
        {7, 7, 0},
    };
    for (const Case& c : cases) {
        const MediaTime a(c.a), b(c.b);
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(a - b, c.aMinusB);
        EXPECT_EQ(a < b, c.aMinusB < 0);
        EXPECT_EQ(a > b, c.aMinusB > 0);
        EXPECT_EQ(a == b, c.aMinusB == 0);
        // Adding the signed difference back onto b gives a again, across the wrap too.
        EXPECT_EQ(b + (a - b), a);
        EXPECT_EQ(std::max(a, b), c.aMinusB >= 0 ? a : b);
    }
    EXPECT_EQ(MediaTime(0xFFFFFFF0u) + 0x20, MediaTime(0x10));
    EXPECT_EQ(MediaTime(0x10) - 0x20, MediaTime(0xFFFFFFF0u));
    // 0xFFFFFF9C lies 100 ms before the wrap, so adding 100 lands on 0.
    MediaTime t(0xFFFFFF9Cu);
    t += 100;
    EXPECT_EQ(t.ms(), 0u);
}

}  // namespace
}  // namespace plat::media
