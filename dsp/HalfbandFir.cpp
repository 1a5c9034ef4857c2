#include "dsp/HalfbandFir.h"

#include "dsp/HalfbandDots.h"

#include <algorithm>
#include <bit>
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

// In 2x use the calls come in pairs, and every odd tap of a call meets words pushed by the other
// call of their pairs than the centre tap does. The line is therefore unpacked into two streams at
// half the rate, the words pushed by the first and by the second call of each pair, and the outputs
// of many pairs are summed at once over one stream (HalfbandDots).
struct HalfbandFir::PairStreams
{
    // Entry 64 + k holds pair k of this pass; entries 0 ... 63 the 64 pairs before it.
    double first[64 + kPairsPerPass];
    double second[64 + kPairsPerPass];
};

void HalfbandFir::LoadStreams(PairStreams& s) const
{
    // line[0] was pushed by the second call of the latest pair, line[1] by its first call.
    const double* line = mBuffer + mNewest;
    for (int i = 0; i < 64; ++i)
    {
        s.second[63 - i] = line[2 * i];
        s.first[63 - i] = line[2 * i + 1];
    }
}

void HalfbandFir::StoreStreams(const PairStreams& s, int n)
{
    // The line after n more pairs: its 129 newest words, newest first; no outsized word among them
    // (both passes fall back to the per-call path otherwise).
    for (int i = 0; i <= 64; ++i)
        mBuffer[2 * i] = s.second[63 + n - i];
    for (int i = 0; i < 64; ++i)
        mBuffer[2 * i + 1] = s.first[63 + n - i];
    std::copy(mBuffer, mBuffer + kLength, mBuffer + kLength);
    mNewest = 0;
    mOutsizedCount = 0;
}

void HalfbandFir::Interpolate(const double* x, double* first, double* second, int n)
{
    for (int done = 0; done < n; done += kPairsPerPass)
    {
        const int pass = std::min(n - done, kPairsPerPass);
        InterpolatePass(x + done, first + done, second + done, pass);
    }
}

void HalfbandFir::Decimate(const double* first, const double* second, double* out, int n)
{
    for (int done = 0; done < n; done += kPairsPerPass)
    {
        const int pass = std::min(n - done, kPairsPerPass);
        DecimatePass(first + done, second + done, out + done, pass);
    }
}

void HalfbandFir::InterpolatePass(const double* x, double* first, double* second, int n)
{
    // The pair's two offsets: the sign flips before each call, so after a pair it is back.
    const double d0 = -mAntiDenormal;
    const double d1 = mAntiDenormal;
    PairStreams s;
    const bool streams =
        mOutsizedCount == 0 && n >= kMinPairsForStreams && HalfbandOffsetWords(x, d0, s.first + 64, n);
    if (!streams)
    {
        for (int k = 0; k < n; ++k)
        {
            first[k] = Process(x[k]);
            second[k] = Process(0.0);
        }
        return;
    }
    // A stuffed zero enters the line as the offset itself.
    std::fill(s.second + 64, s.second + 64 + n, 0.0 + d1);
    LoadStreams(s);

    // Second calls: the odd taps meet the first calls' words, the centre a second call's.
    HalfbandDots(s.first + 64, s.second + 32, d1, second, n);

    // First calls: the odd taps meet only stuffed zeros. Once the line holds nothing else there,
    // every pair sum is the same, so the sum up to the centre is one number.
    bool stuffedOnly = true;
    for (int i = 0; i < 64; ++i)
        stuffedOnly =
            stuffedOnly && std::bit_cast<std::uint64_t>(s.second[i]) == std::bit_cast<std::uint64_t>(d1);
    if (stuffedOnly)
    {
        double beforeCentre = gHalfbandCoeffs[1] * (d1 + d1);
        for (std::int32_t j = 3; j < kCentre; j += 2)
            beforeCentre += gHalfbandCoeffs[j] * (d1 + d1);
        for (int k = 0; k < n; ++k)
            first[k] = (beforeCentre + gHalfbandCoeffs[kCentre] * s.first[32 + k]) - d0;
    }
    else
    {
        HalfbandDots(s.second + 63, s.first + 32, d0, first, n);
    }
    StoreStreams(s, n);
}

void HalfbandFir::DecimatePass(const double* first, const double* second, double* out, int n)
{
    const double d0 = -mAntiDenormal;
    const double d1 = mAntiDenormal;
    PairStreams s;
    const bool streams = mOutsizedCount == 0 && n >= kMinPairsForStreams &&
                         HalfbandOffsetWords(first, d0, s.first + 64, n) &&
                         HalfbandOffsetWords(second, d1, s.second + 64, n);
    if (!streams)
    {
        for (int k = 0; k < n; ++k)
        {
            out[k] = Process(first[k]);
            Process(second[k]);
        }
        return;
    }
    LoadStreams(s);
    // The kept first calls: the odd taps meet the second calls' words, the centre a first call's.
    HalfbandDots(s.second + 63, s.first + 32, d0, out, n);
    StoreStreams(s, n);
}

} // namespace dyx
