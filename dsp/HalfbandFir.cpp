#include "dsp/HalfbandFir.h"

#include "dsp/HalfbandDots.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include <emmintrin.h>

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
    for (double* stream : mStreams)
        std::fill(stream, stream + kStreamHistory, 0.0);
    mEnd[0] = kStreamHistory;
    mEnd[1] = kStreamHistory;
    mNext = 0;
    mOutsizedCount = 0;
}

bool HalfbandFir::IsWithin(double limit) const
{
    // The line's words of the last call's parity are that stream's 65 newest, the others the
    // other stream's 64 newest.
    const int last = mNext ^ 1;
    return WordsWithin(Newest(last) - kStreamHistory, kStreamHistory, limit) &&
           WordsWithin(Newest(mNext) - (kStreamHistory - 1), kStreamHistory - 1, limit);
}

bool HalfbandFir::IsFinite() const
{
    return IsWithin(std::numeric_limits<double>::max());
}

double HalfbandFir::SumEverySlot() const
{
    double acc = 0.0;
    for (std::int32_t j = 0; j < kCentre; ++j)
    {
        acc += gHalfbandCoeffs[j] * (Word(j) + Word(kLength - 1 - j));
    }
    acc += gHalfbandCoeffs[kCentre] * Word(kCentre);
    return acc;
}

void HalfbandFir::MoveHistory(int s, int end)
{
    // Only the history is ever read again; the old and new places may overlap.
    std::memmove(mStreams[s] + end - kStreamHistory, mStreams[s] + mEnd[s] - kStreamHistory,
                 sizeof(double) * kStreamHistory);
    mEnd[s] = end;
}

void HalfbandFir::Reserve(int n)
{
    for (int s = 0; s < 2; ++s)
    {
        if (mEnd[s] + n > kStreamCapacity)
            MoveHistory(s, kStreamHistory);
    }
}

void HalfbandFir::ReserveLined(int n)
{
    for (int s = 0; s < 2; ++s)
    {
        // The words a pass reads from start at the newest word's end, f, or one before it, s - 1.
        const int before = s == mNext ? 0 : 1;
        const auto at = reinterpret_cast<std::uintptr_t>(Newest(s) - before);
        if (at % (kLineWords * sizeof(double)) == 0 && mEnd[s] + n <= kStreamCapacity)
            continue;
        // The first end at or past the history that puts that word on a line's start: the stream
        // itself is only known to be double-aligned, so its own offset in the line counts.
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(mStreams[s]) / sizeof(double) - before;
        const auto past = static_cast<int>((base + kStreamHistory) % kLineWords);
        MoveHistory(s, kStreamHistory + (kLineWords - past) % kLineWords);
    }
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

// In a pass the first call of each pair pushes to stream mNext, the second to the other; a word
// pushed k pairs into the pass sits k words past the stream's newest word before the pass.
void HalfbandFir::InterpolatePass(const double* x, double* first, double* second, int n)
{
    // The pair's two offsets: the sign flips before each call, so after a pair it is back.
    const double d0 = -mAntiDenormal;
    const double d1 = mAntiDenormal;
    ReserveLined(n);
    double* f = Newest(mNext);
    double* s = Newest(mNext ^ 1);
    const bool streams = mOutsizedCount == 0 && n >= kMinPairsForStreams && HalfbandOffsetWords(x, d0, f, n);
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
    HalfbandFillWords(s, 0.0 + d1, n);

    // Second calls: the odd taps meet the first calls' words, the centre a second call's.
    HalfbandDots(f, s - 32, d1, second, n);

    // First calls: the odd taps meet only stuffed zeros. Once the line holds nothing else there,
    // every pair sum is the same, so the sum up to the centre is one number. The offset is never
    // zero or NaN, so equal values are equal words.
    // Two words per comparison: a scalar chain of 64 comparisons costs as much as a short pass.
    const __m128d stuffed = _mm_set1_pd(d1);
    __m128d same = _mm_cmpeq_pd(_mm_loadu_pd(s - 64), stuffed);
    for (int i = -62; i < 0; i += 2)
        same = _mm_and_pd(same, _mm_cmpeq_pd(_mm_loadu_pd(s + i), stuffed));
    const bool stuffedOnly = _mm_movemask_pd(same) == 3;
    if (stuffedOnly)
    {
        double beforeCentre = gHalfbandCoeffs[1] * (d1 + d1);
        for (std::int32_t j = 3; j < kCentre; j += 2)
            beforeCentre += gHalfbandCoeffs[j] * (d1 + d1);
        HalfbandCentreOnly(f - 32, beforeCentre, d0, first, n);
    }
    else
    {
        HalfbandDots(s - 1, f - 32, d0, first, n);
    }
    // No outsized word entered: the first calls' words were checked, the others are the offset.
    mEnd[0] += n;
    mEnd[1] += n;
}

void HalfbandFir::DecimatePass(const double* first, const double* second, double* out, int n)
{
    const double d0 = -mAntiDenormal;
    const double d1 = mAntiDenormal;
    ReserveLined(n);
    double* f = Newest(mNext);
    double* s = Newest(mNext ^ 1);
    const bool streams = mOutsizedCount == 0 && n >= kMinPairsForStreams &&
                         HalfbandOffsetWords(first, d0, f, n) && HalfbandOffsetWords(second, d1, s, n);
    if (!streams)
    {
        for (int k = 0; k < n; ++k)
        {
            out[k] = Process(first[k]);
            Process(second[k]);
        }
        return;
    }
    // The kept first calls: the odd taps meet the second calls' words, the centre a first call's.
    HalfbandDots(s - 1, f - 32, d0, out, n);
    mEnd[0] += n;
    mEnd[1] += n;
}

} // namespace dyx
