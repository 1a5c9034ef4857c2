#include "dsp/HalfbandFir.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace dyx
{

// clang-format off
const double gHalfbandCoeffs[65] = {
    0.0, -0.000005, 0.0, 0.000012, 0.0, -0.000025, 0.0, 0.000045, // 0-7
    0.0, -0.000075, 0.0, 0.000118, 0.0, -0.00018, 0.0, 0.000264, // 8-15
    0.0, -0.000377, 0.0, 0.000524, 0.0, -0.000713, 0.0, 0.000954, // 16-23
    0.0, -0.001255, 0.0, 0.001627, 0.0, -0.002082, 0.0, 0.002635, // 24-31
    0.0, -0.003301, 0.0, 0.004099, 0.0, -0.005051, 0.0, 0.006187, // 32-39
    0.0, -0.007542, 0.0, 0.009163, 0.0, -0.011119, 0.0, 0.013505, // 40-47
    0.0, -0.01647, 0.0, 0.020254, 0.0, -0.025272, 0.0, 0.032309, // 48-55
    0.0, -0.043056, 0.0, 0.061915, 0.0, -0.105047, 0.0, 0.317956, // 56-63
    0.5, // centre
};
// clang-format on

void HalfbandFir::Clear()
{
    std::fill(std::begin(mBuffer), std::end(mBuffer), 0.0);
    mNewest = 0;
    mOutsizedCount = 0;
}

bool HalfbandFir::IsFinite() const
{
    const double* line = mBuffer + mNewest;
    return std::all_of(line, line + kLength, [](double w) { return std::isfinite(w); });
}

bool HalfbandFir::IsWithin(double limit) const
{
    const double* line = mBuffer + mNewest;
    return std::all_of(line, line + kLength, [limit](double w) { return std::fabs(w) <= limit; });
}

double HalfbandFir::SumEverySlot(const double* line) const
{
    double acc = 0.0;
    for (std::int32_t j = 0; j < kCentre; ++j)
    {
        acc += gHalfbandCoeffs[j] * (line[j] + line[kLength - 1 - j]);
    }
    acc += gHalfbandCoeffs[kCentre] * line[kCentre];
    return acc;
}

} // namespace dyx
