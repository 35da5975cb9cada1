#include "inspector/pages/CShiftSums.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// The exponent of the largest power of two that the finite value is a whole multiple of.
int Grain(float value, int none)
{
    if (value == 0.0f)
        return none;
    int exponent = 0;
    const float mantissa = std::frexp(std::fabs(value), &exponent);
    const auto bits = static_cast<uint32_t>(std::ldexp(mantissa, 24));
    return exponent - 24 + std::countr_zero(bits);
}

}  // namespace

void CShiftSums::Add(float shift)
{
    m_shifts.push_back(shift);
    m_sums.push_back(m_sums.back() + static_cast<double>(shift));
    if (shift > 0.0f && std::isfinite(shift))
        m_grain = std::min(m_grain, Grain(shift, kNoGrain));
    else
        m_later = false;
}

bool CShiftSums::IsExact(float time, size_t to) const
{
    if (!m_later || !(time >= 0.0f) || !std::isfinite(time))
        return false;
    // Every sum on the way is a whole multiple of 2^grain, above zero and at most time plus the
    // first `to` moves; below 2^(grain + 24) a float holds each exactly, and so does the double
    // of each running sum up to m_sums[to].
    const int grain = std::min(m_grain, Grain(time, kNoGrain));
    return static_cast<double>(time) + m_sums[to] < std::ldexp(1.0, grain + 24);
}

float CShiftSums::Apply(float time, size_t from, size_t to) const
{
    if (from >= to)
        return time;
    if (IsExact(time, to))
        return static_cast<float>(static_cast<double>(time) + (m_sums[to] - m_sums[from]));
    for (size_t index = from; index < to; ++index) {
        time += m_shifts[index];
        if (time <= 0.0f)
            time = 0.0f;
    }
    return time;
}
