#include "inspector/pages/CShiftSums.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

// The time moved once per move: each sum in float, raised to zero at or below zero.
float MovedOneByOne(float time, const std::vector<float>& shifts, size_t from, size_t to)
{
    for (size_t index = from; index < to; ++index) {
        time = time + shifts[index];
        if (time <= 0.0f)
            time = 0.0f;
    }
    return time;
}

// Random runs of moves and times, each time taken through random stretches of the run as a note
// takes them (from where it stopped to a later move), compared bit for bit with moving it once
// per move: on a quarter-note grid (exact sums, and past the float's reach far into a piece), in
// thirds and fifths, which floats cannot hold, at any float, and with earlier moves that take a
// time below zero.
TEST(ShiftSumsTest, TakingManyMovesAtOnceEndsWhereMovingOnceEachLeavesTheTime)
{
    struct Case {
        const char* name;
        std::function<float(std::mt19937&)> shift;
        std::function<float(std::mt19937&)> time;
    };
    const auto whole = [](int low, int high) {
        return [=](std::mt19937& random) { return float(std::uniform_int_distribution<int>(low, high)(random)); };
    };
    const auto scaled = [](std::function<float(std::mt19937&)> value, float factor) {
        return [=](std::mt19937& random) { return value(random) * factor; };
    };
    const auto any = [](float low, float high) {
        return [=](std::mt19937& random) { return std::uniform_real_distribution<float>(low, high)(random); };
    };
    const std::vector<Case> cases = {
        {"quarter notes", scaled(whole(1, 8), 0.25f), scaled(whole(0, 4000), 0.25f)},
        {"quarter notes far into a piece", scaled(whole(1, 8), 0.25f), scaled(whole(16776000, 16777216), 0.25f)},
        {"sixty-fourth notes late in a piece", scaled(whole(1, 64), 1.0f / 64), scaled(whole(0, 1 << 24), 1.0f / 64)},
        {"thirds", scaled(whole(1, 6), 1.0f / 3), scaled(whole(0, 3000), 1.0f / 3)},
        {"fifths after quarters", scaled(whole(1, 9), 0.2f), scaled(whole(0, 4000), 0.25f)},
        {"any floats", any(0.001f, 3.0f), any(0.0f, 5000.0f)},
        {"earlier moves", scaled(whole(-8, 8), 0.5f), scaled(whole(0, 60), 0.5f)},
        {"times before zero", scaled(whole(1, 4), 0.5f), scaled(whole(-40, 40), 0.5f)},
    };
    std::mt19937 random(20261212);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int run = 0; run < 20; ++run) {
            CShiftSums sums;
            std::vector<float> shifts;
            const int count = std::uniform_int_distribution<int>(1, 400)(random);
            for (int index = 0; index < count; ++index) {
                shifts.push_back(c.shift(random));
                sums.Add(shifts.back());
            }
            for (int note = 0; note < 20; ++note) {
                const float start = c.time(random);
                float taken = start;
                float expected = start;
                size_t from = 0;
                while (from < shifts.size()) {
                    const size_t to = std::uniform_int_distribution<size_t>(from + 1, shifts.size())(random);
                    taken = sums.Apply(taken, from, to);
                    expected = MovedOneByOne(expected, shifts, from, to);
                    ASSERT_EQ(std::bit_cast<uint32_t>(taken), std::bit_cast<uint32_t>(expected))
                        << "from " << start << " through moves " << from << " to " << to;
                    from = to;
                }
            }
        }
    }
}

}  // namespace
