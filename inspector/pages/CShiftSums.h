#pragma once

#include "inspector/InspectorExport.h"

#include <cstddef>
#include <vector>

// A run of moves made one after another, and where a time ends after some of them. A time moved
// once per move adds the moves one by one in float, each sum raised to zero where it falls to
// zero or below; a time that takes thousands of moves at once gets that same value from the
// running sums of the moves whenever no float sum on the way can round (the moves all later,
// the time not below zero, every value a whole multiple of one power of two and small enough
// for a float to hold each sum exactly), and adds the moves one by one otherwise.
class INSPECTOR_API CShiftSums {
public:
    void Add(float shift);

    // time after the moves from index `from` up to, not including, index `to`.
    float Apply(float time, size_t from, size_t to) const;

private:
    // The grain of zero, which fits every grid.
    static constexpr int kNoGrain = 1 << 20;

    // Whether adding any of the first `to` moves to time, one after another, is exact.
    bool IsExact(float time, size_t to) const;

    std::vector<float> m_shifts;
    // m_sums[i]: the sum of the first i moves; exact wherever IsExact holds.
    std::vector<double> m_sums{0.0};
    // The exponent of the largest power of two that every move is a whole multiple of.
    int m_grain = kNoGrain;
    // Whether every move so far is later by a finite amount.
    bool m_later = true;
};
