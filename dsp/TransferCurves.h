#pragma once

#include "dsp/Truncate.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace dyx
{

// A memoryless transfer curve stored as samples, read with clamped linear interpolation.
// The header values are single precision and act with their rounded values once widened.
struct TransferCurve
{
    float inMin;    // input of sample 0
    float reserved; // read by no operation
    float scale;    // samples per unit of input
    std::int32_t count;
    float samples[200]; // slots from count on are never read
};

// Each curve is stored for non-negative and for negative inputs; both records of a pair hold the
// same samples, so the curves act as odd-symmetric functions.
extern const TransferCurve gInterstageCurvePos;
extern const TransferCurve gInterstageCurveNeg;
extern const TransferCurve gDetectorCurvePos;
extern const TransferCurve gDetectorCurveNeg;

// The detector curve's header, shared by both of its records.
inline constexpr float kDetectorCurveInMin = 0.0f;
inline constexpr float kDetectorCurveScale = 142.143f;
inline constexpr std::int32_t kDetectorCurveCount = 200;

// Entry 1 for side-chain sums below zero, entry 0 otherwise (0, -0.0 and NaN included).
extern const TransferCurve* const gInterstageCurves[2];

// The clamped linear read over a curve's samples, given its header.
inline double ReadCurveSamples(const float* samples, float inMin, float scale, std::int32_t count, double v)
{
    const double idx = (v - static_cast<double>(inMin)) * static_cast<double>(scale);
    // NaN and indices beyond the 32-bit range truncate to the most negative integer and so read
    // sample 0, like indices below the curve.
    const std::int32_t i = TruncateToInt32(idx);
    if (i < 0)
    {
        return samples[0];
    }
    // Holding the last sample exactly also keeps the read of sample i + 1 inside the curve.
    if (i >= count - 1)
    {
        return samples[count - 1];
    }
    const double f = idx - i;
    return static_cast<double>(samples[i]) * (1.0 - f) + static_cast<double>(samples[i + 1]) * f;
}

inline double LookupCurve(const TransferCurve& curve, double v)
{
    return ReadCurveSamples(curve.samples, curve.inMin, curve.scale, curve.count, v);
}

// LookupCurve on the detector curve, with its header known when compiling (both records are made
// from these constants and the same samples).
inline double LookupDetectorCurve(double v)
{
    return ReadCurveSamples(gDetectorCurvePos.samples, kDetectorCurveInMin, kDetectorCurveScale,
                            kDetectorCurveCount, v);
}

// The detector curve's samples widened to double, which is exact: the read below multiplies them
// straight from memory.
extern const std::array<double, kDetectorCurveCount> gDetectorCurveWide;

// LookupDetectorCurve of a magnitude (a non-negative value or NaN), the detector's read of every
// side-chain sample. For an index below the last interval's end the read is the interpolation;
// beyond it, the last sample while the index fits 32 bits and sample 0 past that, as the general
// read's truncation gives; NaN fails the first test and reads sample 0 too. One comparison on the
// common path instead of the general read's three.
inline double LookupDetectorCurveOfMagnitude(double magnitude)
{
    // inMin is 0, and v - 0 is v for every v.
    const double idx = magnitude * static_cast<double>(kDetectorCurveScale);
    constexpr double kLastStart = kDetectorCurveCount - 1;
    if (idx < kLastStart) [[likely]]
    {
        // 0 <= idx < 199: the truncation is the plain conversion.
        const std::int32_t i = static_cast<std::int32_t>(idx);
        const double f = idx - i;
        return gDetectorCurveWide[i] * (1.0 - f) + gDetectorCurveWide[i + 1] * f;
    }
    return idx < 2147483648.0 ? gDetectorCurveWide[kDetectorCurveCount - 1] : gDetectorCurveWide[0];
}

// The Interstage stage of the side-chain: a fixed warp maps the unbounded sum onto [0, 1), the curve
// saturates it, and the stage doubles the result and inverts its polarity.
inline double InterstageShape(double s)
{
    const double magnitude = std::fabs(s);
    const double v = magnitude / (magnitude + 3.0);
    const double y = LookupCurve(*gInterstageCurves[s < 0.0 ? 1 : 0], v);
    return std::copysign(2.0 * y, -s);
}

} // namespace dyx
