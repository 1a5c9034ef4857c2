#pragma once

// What the chain's two paths (sample by sample, and in phases over slices) share: its constants and
// the small pieces of arithmetic both compute alike. Only the chain's own units include this.

#include "dsp/Biquad.h"
#include "dsp/Compressor.h"
#include "dsp/Decibels.h"
#include "dsp/HalfbandFir.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

// The attribute of the chain's AVX-512 builds: each stage of a slice is built for the base
// instruction set and once more with it, chosen when the block runs.
#define DYX_WIDE [[gnu::target("avx512f,avx512vl,avx512bw,avx512dq")]]

namespace dyx::chain
{

// The detector's high-pass sits this far above the Highpass Filter setting, so that even at the
// lowest setting the deepest bass (which carries most of the energy) cannot pump the gain.
inline constexpr double kScHighpassOffsetHz = 80.;
// Butterworth: the flattest pass band a second-order high-pass has.
inline constexpr double kScHighpassQ = 0.707;
// The audio's band-pass is so wide that it is flat across the audio band (within 0.002 dB from 1 kHz
// to 20 kHz at 44.1 kHz): it only takes DC and the Nyquist frequency out, where it has its zeros.
inline constexpr double kInBandpassHz = 5000.;
inline constexpr double kInBandpassQ = 0.001;
// Both of the detector's peaking filters span about three octaves: broad tilts of what it hears.
inline constexpr double kPeakQ = 0.407;
// High Frequency lowers the detector's hearing around here, where sibilance lives.
inline constexpr double kHighPeakHz = 10000.;
// The detector hears the mean of the two channels: a centred signal at its own level.
inline constexpr double kMonoSumFactor = 0.5;
// The knee is this fraction of the threshold's distance below 0 dB wide, so it widens as the
// threshold falls.
inline constexpr double kKneeFraction = 0.2;
// The dry path waits for the oversampled wet path.
inline constexpr int kDryDelayLength = kOversamplingLatency;
// Zero-stuffing halves the level of the up-sampled signal; the gain stage restores it.
inline constexpr double kOversamplingGain = 2.;

// What a reset leaves in the gain computer until the first sample's follow-up applies the block's
// settings: ratio 10 with a knee factor of 10, slope 0.9 (1 − 1/10) and a knee width of −0. The
// first sample after a reset is computed with these, so they are part of the chain's results.
inline constexpr double kResetKnee = 10.;
inline constexpr double kResetRatio = 10.;
inline constexpr double kResetSlope = 0.9;
inline constexpr double kResetKneeWidthDb = -0.;
// And its detector: attack 10 ms, release 100 ms, no hold, until the follow-up sets the block's.
inline constexpr double kResetAttackMs = 10.;
inline constexpr double kResetReleaseMs = 100.;

// Two consecutive samples in the lanes of one SSE2 register, for the passes over a slice that have
// no dependence from sample to sample.
using Pair = double __attribute__((vector_size(16)));

// The colouring polynomial x + (x³ + x²)·10^−0.75·10^−2.25; the two factors are applied one after
// the other (their product is not folded into 0.001, which would change the last bits).
template <typename T> inline T Harmonics(T x, double factor1, double factor2)
{
    const T q = x * x;
    const T c = q * x;
    const T r = ((c + q) * factor1) * factor2;
    return r + x;
}

// In double precision whatever the argument's type (a filter's float output is widened first).
inline double AddHarmonics(double x, double factor1, double factor2)
{
    return Harmonics<double>(x, factor1, factor2);
}

// Two samples, each lane exactly as a single sample.
inline Pair AddHarmonics(Pair x, double factor1, double factor2)
{
    return Harmonics<Pair>(x, factor1, factor2);
}

inline Pair LoadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StorePair(double* p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

inline bool SameCoefficients(const Biquad& a, const Biquad& b)
{
    return std::bit_cast<std::uint64_t>(a.a0) == std::bit_cast<std::uint64_t>(b.a0) &&
           std::bit_cast<std::uint64_t>(a.a1) == std::bit_cast<std::uint64_t>(b.a1) &&
           std::bit_cast<std::uint64_t>(a.a2) == std::bit_cast<std::uint64_t>(b.a2) &&
           std::bit_cast<std::uint64_t>(a.b1) == std::bit_cast<std::uint64_t>(b.b1) &&
           std::bit_cast<std::uint64_t>(a.b2) == std::bit_cast<std::uint64_t>(b.b2);
}

// Envelopes below this bound give no gain reduction: their level lies more than 1 dB below the
// lowest level that could reduce (the knee's lower bound, or the threshold without a knee), a
// margin far beyond any rounding of the logarithm, so the gain computer's result is known without
// it. The clamp of a positive reduction to 0 needs a positive slope: without one the bound is 0,
// below which no envelope lies. NaN bounds (and envelopes) never compare below, and then the full
// computation runs.
inline double QuietEnvelopeBound(const compressor& c, double lineSlope)
{
    if (!(lineSlope > 0.))
        return 0.;
    const double lowestReducingDb = c.kneeWidthDb > 0. ? std::min(c.kneeLowDb, c.thresholdDb) : c.thresholdDb;
    return std::exp((lowestReducingDb - 1.) * kDbToLn);
}

// The gain computer, with quiet envelopes answered without the logarithm. For them the full
// computation would refresh the slope, find the level outside the knee and below the threshold,
// and clamp the positive reduction to 0; the shortcut leaves the compressor's fields exactly as
// that would.
inline double GainReductionDb(compressor& c, double envelope, double quietBelow, double lineSlope)
{
    if (std::fabs(envelope) < quietBelow)
    {
        c.slope = lineSlope;
        c.computedGrDb = 0.;
        return 0.;
    }
    return c.ComputeGainReduction(envelope, lineSlope);
}

} // namespace dyx::chain
