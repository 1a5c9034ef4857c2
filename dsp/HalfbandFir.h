#pragma once

#include <cmath>
#include <cstdint>

namespace dyx
{

// The 65 coefficient slots h[0] ... h[64] of the half-band filter; h[128 - j] = h[j]. Only the
// centre and the taps at an odd distance from it carry weight.
extern const double gHalfbandCoeffs[65];

// Linear-phase half-band low-pass FIR of 129 taps (group delay 64 samples), the interpolation and
// decimation filter of the 2x oversampling.
class HalfbandFir
{
public:
    static constexpr std::int32_t kLength = 129;
    static constexpr std::int32_t kCentre = 64;
    // A symmetric filter delays every frequency alike, by its centre tap.
    static constexpr std::int32_t kGroupDelay = kCentre;

    HalfbandFir() { Clear(); }

    // Empties the delay line; the offset keeps its current sign.
    void Clear();

    // False while a NaN or an infinity is in the delay line.
    bool IsFinite() const;
    // False while a word of the delay line is larger in magnitude than limit, or a NaN.
    bool IsWithin(double limit) const;

    double Process(double x)
    {
        // The offset's sign flips every call, which puts it at the Nyquist frequency where the filter
        // removes it; it keeps silence in the line from decaying into denormals.
        mAntiDenormal = -mAntiDenormal;
        const double d = mAntiDenormal;
        Push(x + d);
        const double* line = mBuffer + mNewest; // line[i] was pushed i calls ago

        // Skipping a zero tap drops a term 0 * (a + b). That is bit-identical only while a + b is
        // finite (it then adds a signed zero, which cannot change a sum that ends by subtracting a
        // non-zero offset); with an outsized or non-finite word in the line every slot is summed.
        if (mOutsizedCount != 0) [[unlikely]]
        {
            return SumEverySlot(line) - d;
        }

        // Mirrored words are added before the multiplication; the sum runs from the outer taps
        // inward and ends with the centre, in the order the output is defined by.
        double acc = gHalfbandCoeffs[1] * (line[1] + line[kLength - 2]);
        for (std::int32_t j = 3; j < kCentre; j += 2)
        {
            acc += gHalfbandCoeffs[j] * (line[j] + line[kLength - 1 - j]);
        }
        acc += gHalfbandCoeffs[kCentre] * line[kCentre];
        return acc - d;
    }

    // Zero-stuffed 2x interpolation of n samples: first[k] and second[k] are the outputs of
    // Process(x[k]) and of the Process(0.) after it, to the last bit.
    void Interpolate(const double* x, double* first, double* second, int n);

    // 2x decimation of n pairs: pushes first[k], then second[k], and gives the output of the first
    // push in out[k], to the last bit. The second push's output would be dropped, so it is not summed.
    void Decimate(const double* first, const double* second, double* out, int n);

private:
    // Below this many pairs, the per-call path costs less than unpacking the line.
    static constexpr int kMinPairsForStreams = 8;
    // Pairs handled per pass over the streams.
    static constexpr int kPairsPerPass = 256;

    struct PairStreams;
    void LoadStreams(PairStreams& s) const;
    void StoreStreams(const PairStreams& s, int n);
    void InterpolatePass(const double* x, double* first, double* second, int n);
    void DecimatePass(const double* first, const double* second, double* out, int n);

    // Below 2^1023 in magnitude, two words cannot add up to infinity.
    static std::int32_t IsOutsized(double v) { return std::fabs(v) < 0x1p1023 ? 0 : 1; }

    void Push(double v)
    {
        // Ring buffer stored twice over, so that the whole line reads as one contiguous run.
        mNewest = (mNewest == 0 ? kLength : mNewest) - 1;
        // Before it is overwritten, this word holds the oldest sample, the one leaving the line.
        mOutsizedCount += IsOutsized(v) - IsOutsized(mBuffer[mNewest]);
        mBuffer[mNewest] = v;
        mBuffer[mNewest + kLength] = v;
    }

    double SumEverySlot(const double* line) const;

    double mAntiDenormal = 1e-15;
    std::int32_t mNewest = 0;
    std::int32_t mOutsizedCount = 0; // outsized or non-finite words in the line
    double mBuffer[2 * kLength];
};

// The 2x oversampling's delay at the host's rate: the up- and the down-sampler each delay by their
// group delay at the doubled rate, so together by one group delay of host samples. The chain delays
// its dry path and reports its latency by this much.
inline constexpr int kOversamplingLatency = (HalfbandFir::kGroupDelay + HalfbandFir::kGroupDelay) / 2;

} // namespace dyx
