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

        // Skipping a zero tap drops a term 0 * (a + b). That is bit-identical only while a + b is
        // finite (it then adds a signed zero, which cannot change a sum that ends by subtracting a
        // non-zero offset); with an outsized or non-finite word in the line every slot is summed.
        if (mOutsizedCount != 0) [[unlikely]]
        {
            return SumEverySlot() - d;
        }

        // The odd taps meet only the other stream's words: a[0] was pushed one call ago, a[-i]
        // 2i + 1 calls ago. Mirrored words are added before the multiplication; the sum runs from
        // the outer taps inward and ends with the centre, in the order the output is defined by.
        const double* a = Newest(mNext) - 1;
        double acc = gHalfbandCoeffs[1] * (a[0] + a[-63]);
        for (std::int32_t i = 1; i < 32; ++i)
        {
            acc += gHalfbandCoeffs[2 * i + 1] * (a[-i] + a[i - 63]);
        }
        acc += gHalfbandCoeffs[kCentre] * Word(kCentre);
        return acc - d;
    }

    // Zero-stuffed 2x interpolation of n samples: first[k] and second[k] are the outputs of
    // Process(x[k]) and of the Process(0.) after it, to the last bit.
    void Interpolate(const double* x, double* first, double* second, int n);

    // 2x decimation of n pairs: pushes first[k], then second[k], and gives the output of the first
    // push in out[k], to the last bit. The second push's output would be dropped, so it is not summed.
    void Decimate(const double* first, const double* second, double* out, int n);

private:
    // Below this many pairs the per-call path is as cheap.
    static constexpr int kMinPairsForStreams = 8;
    // Pairs handled per pass over the streams.
    static constexpr int kPairsPerPass = 256;
    // The words a stream keeps of its past: the line's 65 of one parity, so that the word leaving
    // the line can be read; the odd taps reach 63 words back and the centre 32.
    static constexpr int kStreamHistory = (kLength + 1) / 2;
    // Doubles in a 64-byte line.
    static constexpr int kLineWords = 8;
    // Room for two passes before a stream's history is moved back to its start, after up to a
    // line's worth of words that puts a pass's first word where the sums want it.
    static constexpr int kStreamCapacity = kStreamHistory + kLineWords - 1 + 2 * kPairsPerPass;

    void InterpolatePass(const double* x, double* first, double* second, int n);
    void DecimatePass(const double* first, const double* second, double* out, int n);
    // Makes room for n more words in both streams.
    void Reserve(int n);
    // Reserve for a pass of n pairs, and have stream mNext's newest word end a 64-byte line and
    // the other's end the word before one: every pass reads its odd taps' words, from f and from
    // s - 1, in whole lines.
    void ReserveLined(int n);
    // Moves stream s's history so that it ends at `end`.
    void MoveHistory(int s, int end);

    // Below 2^1023 in magnitude, two words cannot add up to infinity.
    static std::int32_t IsOutsized(double v) { return std::fabs(v) < 0x1p1023 ? 0 : 1; }

    // One past the newest word of stream s.
    double* Newest(int s) { return mStreams[s] + mEnd[s]; }
    const double* Newest(int s) const { return mStreams[s] + mEnd[s]; }

    void Push(double v)
    {
        Reserve(1);
        // The word leaving the line is its oldest, the 65th newest of the stream not pushed to.
        const double leaving = Newest(1 - mNext)[-kStreamHistory];
        mOutsizedCount += IsOutsized(v) - IsOutsized(leaving);
        mStreams[mNext][mEnd[mNext]++] = v;
        mNext ^= 1;
    }

    // line[i], the word pushed i calls ago, for i = 0 ... 128.
    double Word(int i) const { return Newest((mNext ^ 1 ^ i) & 1)[-1 - i / 2]; }
    double SumEverySlot() const;

    double mAntiDenormal = 1e-15;
    // The line is kept as two streams, the words of alternate calls: in 2x use every odd tap of a
    // call meets words pushed by the other call of their pairs than the centre tap does, so the
    // block passes sum many outputs at once over one contiguous stream (HalfbandDots), and a
    // single call reads the same words.
    std::int32_t mNext = 0;          // the stream the next call pushes to
    std::int32_t mEnd[2] = {};       // one past each stream's newest word
    std::int32_t mOutsizedCount = 0; // outsized or non-finite words in the line
    double mStreams[2][kStreamCapacity];
};

// The 2x oversampling's delay at the host's rate: the up- and the down-sampler each delay by their
// group delay at the doubled rate, so together by one group delay of host samples. The chain delays
// its dry path and reports its latency by this much.
inline constexpr int kOversamplingLatency = (HalfbandFir::kGroupDelay + HalfbandFir::kGroupDelay) / 2;

} // namespace dyx
