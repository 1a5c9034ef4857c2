#pragma once

#include "dsp/Truncate.h"

#include <array>
#include <cmath>
#include <cstddef>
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

// The Interstage curve's header, shared by both of its records.
inline constexpr float kInterstageCurveInMin = 0.0f;
inline constexpr float kInterstageCurveScale = 101.97f;
inline constexpr std::int32_t kInterstageCurveCount = 100;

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

// The curves' samples widened to double, which is exact: the reads below multiply them straight
// from memory.
extern const std::array<double, kDetectorCurveCount> gDetectorCurveWide;
extern const std::array<double, kInterstageCurveCount> gInterstageCurveWide;

// The clamped linear read of a magnitude (a non-negative value or NaN) over a curve whose first
// sample sits at input 0. For an index below the last interval's end the read is the
// interpolation; beyond it, the last sample while the index fits 32 bits and sample 0 past that,
// as the general read's truncation gives; NaN fails the first test and reads sample 0 too. One
// comparison on the common path instead of the general read's three.
template <std::size_t kCount>
[[gnu::always_inline]] inline double ReadCurveOfMagnitude(const std::array<double, kCount>& wide, float scale,
                                                          double magnitude)
{
    // inMin is 0, and v - 0 is v for every v.
    const double idx = magnitude * static_cast<double>(scale);
    constexpr double kLastStart = kCount - 1;
    if (idx < kLastStart) [[likely]]
    {
        // 0 <= idx < count - 1: the truncation is the plain conversion.
        const std::int32_t i = static_cast<std::int32_t>(idx);
        const double f = idx - i;
        return wide[static_cast<std::size_t>(i)] * (1.0 - f) + wide[static_cast<std::size_t>(i) + 1] * f;
    }
    return idx < 2147483648.0 ? wide[kCount - 1] : wide[0];
}

// LookupDetectorCurve of a magnitude, the detector's read of every side-chain sample (both records
// are made from the same constants and samples).
[[gnu::always_inline]] inline double LookupDetectorCurveOfMagnitude(double magnitude)
{
    return ReadCurveOfMagnitude(gDetectorCurveWide, kDetectorCurveScale, magnitude);
}

// The Interstage stage of the side-chain: a fixed warp maps the unbounded sum onto [0, 1), the curve
// saturates it, and the stage doubles the result and inverts its polarity. The sign picks the
// curve's record, but both records hold the same header and samples, so the read is the same
// either way: the magnitude read with the header known when compiling. The warped value is a
// magnitude too (NaN for a NaN or infinite sum).
[[gnu::always_inline]] inline double InterstageShape(double s)
{
    const double magnitude = std::fabs(s);
    const double v = magnitude / (magnitude + 3.0);
    const double y = ReadCurveOfMagnitude(gInterstageCurveWide, kInterstageCurveScale, v);
    return std::copysign(2.0 * y, -s);
}

// InterstageShape as it is written down, through the record the sign picks: what the shortcut
// above is held to.
inline double InterstageShapeThroughRecords(double s)
{
    const double magnitude = std::fabs(s);
    const double v = magnitude / (magnitude + 3.0);
    const double y = LookupCurve(*gInterstageCurves[s < 0.0 ? 1 : 0], v);
    return std::copysign(2.0 * y, -s);
}

} // namespace dyx
