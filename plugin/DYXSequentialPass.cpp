// The chain's sequential stages over a slice: the input stage, the side-chain sum and filters and
// the detector, sample by sample, in one software-pipelined pass; built for the base instruction
// set and, in a pipeline of its own, with AVX-512. The same bits as the plain path.

#include "dsp/TransferCurves.h"
#include "plugin/ChainShared.h"
#include "plugin/DYX.h"

#include <cmath>
#include <cstdint>

#include <immintrin.h>

namespace dyx
{

using namespace chain;

template <> void DYX::RunSequentialStages<false>(sample** inputs, int start, int n, const BlockSettings& s)
{
    SequentialStages<false>(inputs, start, n, s);
}
template <>
DYX_WIDE void DYX::RunSequentialStages<true>(sample** inputs, int start, int n, const BlockSettings& s)
{
    SequentialStages<true>(inputs, start, n, s);
}

namespace
{

// Both lanes rounded to single precision and widened back: a filter boundary. (The conversion
// instructions themselves: a conversion through a two-float vector type costs a move more.)
[[gnu::always_inline]] inline Pair ThroughSingle(Pair x)
{
    return _mm_cvtps_pd(_mm_cvtpd_ps(x));
}

// Biquad::Process on an input already widened from single precision, returning its output widened
// the same way: the same operations in the same order. The rounding is spelt with the conversion
// instructions: GCC 12's AVX-512 build of the pipeline's fill lost a plain cast's round trip.
[[gnu::always_inline]] inline double Step(Biquad& f, double x)
{
    const double out = x * f.a0 + f.z1;
    f.z1 = x * f.a1 + f.z2 - f.b1 * out;
    f.z2 = x * f.a2 - f.b2 * out;
    return _mm_cvtsd_f64(ThroughSingle(_mm_set_sd(out)));
}

// Two biquads stepping together, one in each lane, each lane exactly as Biquad::Process. A pass
// copies the fields into locals of its own (the whole record is too large for the compiler to keep
// in registers).
struct BiquadLanes
{
    BiquadLanes(const Biquad& first, const Biquad& second)
        : a0{first.a0, second.a0}, a1{first.a1, second.a1}, a2{first.a2, second.a2}, b1{first.b1, second.b1},
          b2{first.b2, second.b2}, z1{first.z1, second.z1}, z2{first.z2, second.z2}
    {
    }

    void Store(Biquad& first, Biquad& second) const
    {
        first.z1 = z1[0];
        first.z2 = z2[0];
        second.z1 = z1[1];
        second.z2 = z2[1];
    }

    Pair a0, a1, a2, b1, b2, z1, z2;
};

// One step of biquads held in locals: the outputs, not yet rounded.
template <typename T>
[[gnu::always_inline]] inline T StepLocal(T x, T a0, T a1, T a2, T b1, T b2, T& z1, T& z2)
{
    const T out = x * a0 + z1;
    z1 = x * a1 + z2 - b1 * out;
    z2 = x * a2 - b2 * out;
    return out;
}

// Three biquads stepping together in the lanes of one AVX register, in the wide build only.
using Quad = __m256d;

} // namespace

// Input stage, side-chain source and sum, side-chain filters and detector in one pass over a
// slice, software-pipelined so that their recursions are in flight together instead of each pass
// waiting on its own: step t takes sample t through the input stage and the sum, sample t - 2
// through the high-pass and sample t - 4 through the mid peak (the two side by side in the lanes
// of one register), sample t - 5 through the high peak and sample t - 6 through the detector, each
// stage on what an earlier step left (the sum and the high-pass output two steps earlier, their
// chains being the longest). No stage waits
// within a step for another, so the processor runs the steps' chains side by side. The input band-passes step
// in the two lanes of one register. The loop's words are locals of their own, so that they stay in registers
// (the output arrays hold doubles, which the compiler must otherwise assume could be any of them; a lambda
// would hold them by reference, in memory).
class DYX::SequentialPass
{
public:
    // The pipeline fills over its first steps: slices shorter than this run sample by sample.
    static constexpr int kMinFrames = 7;

    template <bool kExternal, bool kInterstage>
    [[gnu::always_inline]] static void Run(DYX& dyx, sample** inputs, int start, int n,
                                           const BlockSettings& s)
    {
        SliceValues& v = *dyx.mSlice;
        const double* inL = inputs[0] + start;
        const double* inR = inputs[1] + start;
        const double* sideL = kExternal ? inputs[2] + start : nullptr;
        const double* sideR = kExternal ? inputs[3] + start : nullptr;
        double* inOutL = v.inL;
        double* inOutR = v.inR;
        double* envOut = v.envelope;
        const double h1 = s.harmonics1, h2 = s.harmonics2;

        const BiquadLanes input(dyx.mInBandpassL, dyx.mInBandpassR);
        const Pair inA0 = input.a0, inA1 = input.a1, inA2 = input.a2, inB1 = input.b1, inB2 = input.b2;
        Pair inZ1 = input.z1, inZ2 = input.z2;
        // Input stage, both channels of sample t with its offset: every filter boundary is single
        // precision. Then the side-chain source and sum, in single precision like every filter
        // input: the input stage's outputs or the side-chain inputs (no offset added), summed to mono.
        auto inputAndSum = [&inL, &inR, &sideL, &sideR, &inOutL, &inOutR, h1, h2, inA0, inA1, inA2, inB1,
                            inB2](int t, Pair offset, Pair& z1, Pair& z2) -> float
        {
            const Pair raw = Pair{inL[t], inR[t]} + offset;
            const Pair out = AddHarmonics(
                ThroughSingle(StepLocal(ThroughSingle(raw), inA0, inA1, inA2, inB1, inB2, z1, z2)), h1, h2);
            inOutL[t] = out[0];
            inOutR[t] = out[1];
            const double left = kExternal ? sideL[t] : out[0];
            const double right = kExternal ? sideR[t] : out[1];
            if constexpr (kInterstage)
                return static_cast<float>(InterstageShape(right + left));
            else
                return static_cast<float>((right + left) * kMonoSumFactor);
        };
        Biquad highpass = dyx.mScHighpass;
        Biquad midPeak = dyx.mScMidPeak;
        Biquad highPeak = dyx.mScHighPeak;
        SameWordLanes envelope = BothLanes(dyx.mCompressor.envelope);
        // Detector, on the side-chain filters' output for sample t.
        auto detect =
            [&envOut](int t, double filtered, SameWordLanes& env, SameWordLanes attack, SameWordLanes release)
        {
            env = DYXCOMP::SmoothWithoutHold(env, DYXCOMP::DetectorLevel(filtered), attack, release);
            envOut[t] = env[0];
        };
        const Pair even = BothLanes(v.offsetEven);
        const Pair odd = BothLanes(v.offsetOdd);

        // Steps 0 to 6, filling the pipeline; the detector meets sample 0 with the times it found,
        // then the follow-up sets the block's. Each filter takes its samples in order.
        float sums[7];
        for (int t = 0; t < 7; ++t)
            sums[t] = inputAndSum(t, t % 2 == 0 ? even : odd, inZ1, inZ2);
        double highpassOuts[5];
        for (int t = 0; t < 5; ++t)
        {
            highpassOuts[t] = Step(highpass, sums[t]);
        }
        double midOuts[3];
        for (int t = 0; t < 3; ++t)
            midOuts[t] = Step(midPeak, highpassOuts[t]);
        double highOuts[2];
        for (int t = 0; t < 2; ++t)
            highOuts[t] = Step(highPeak, midOuts[t]);
        detect(0, highOuts[0], envelope, BothLanes(dyx.mCompressor.attackCoef),
               BothLanes(dyx.mCompressor.releaseCoef));
        dyx.ApplyDetectorTimes(s.attackMs, s.releaseMs);
        const SameWordLanes attack = BothLanes(dyx.mCompressor.attackCoef);
        const SameWordLanes release = BothLanes(dyx.mCompressor.releaseCoef);
        // At step t: the sums of samples t - 1 and t - 2, the high-pass's outputs for t - 3 and
        // t - 4, the mid peak's for t - 5, the high peak's for t - 6.
        double sum1 = sums[6], sum2 = sums[5];
        double highpassOut1 = highpassOuts[4], highpassOut2 = highpassOuts[3];
        double midOut = midOuts[2], highOut = highOuts[1];

        {
            const BiquadLanes ahead(highpass, midPeak);
            const Pair ahA0 = ahead.a0, ahA1 = ahead.a1, ahA2 = ahead.a2, ahB1 = ahead.b1, ahB2 = ahead.b2;
            Pair ahZ1 = ahead.z1, ahZ2 = ahead.z2;
            const double hiA0 = highPeak.a0, hiA1 = highPeak.a1, hiA2 = highPeak.a2, hiB1 = highPeak.b1,
                         hiB2 = highPeak.b2;
            double hiZ1 = highPeak.z1, hiZ2 = highPeak.z2;
            Pair zIn1 = inZ1, zIn2 = inZ2;
            SameWordLanes env = envelope;
            Pair offset = odd;
#pragma GCC unroll 2
            for (int t = 7; t < n; ++t)
            {
                // Input stage and sum, sample t
                const Pair raw = Pair{inL[t], inR[t]} + offset;
                offset = -offset;
                const Pair out = AddHarmonics(
                    ThroughSingle(StepLocal(ThroughSingle(raw), inA0, inA1, inA2, inB1, inB2, zIn1, zIn2)),
                    h1, h2);
                inOutL[t] = out[0];
                inOutR[t] = out[1];
                const double left = kExternal ? sideL[t] : out[0];
                const double right = kExternal ? sideR[t] : out[1];
                const double sum =
                    kInterstage ? static_cast<double>(static_cast<float>(InterstageShape(right + left)))
                                : static_cast<double>(static_cast<float>((right + left) * kMonoSumFactor));
                // Side-chain high-pass, sample t - 2, and mid peak, sample t - 4 (on the high-pass
                // output of two steps ago, so that the two filters' chains overlap)
                const Pair y = ThroughSingle(
                    StepLocal(Pair{sum2, highpassOut2}, ahA0, ahA1, ahA2, ahB1, ahB2, ahZ1, ahZ2));
                // High peak, sample t - 5
                const double nextHighOut =
                    static_cast<float>(StepLocal(midOut, hiA0, hiA1, hiA2, hiB1, hiB2, hiZ1, hiZ2));
                // Detector, sample t - 6
                env = DYXCOMP::SmoothWithoutHold(env, DYXCOMP::DetectorLevel(highOut), attack, release);
                envOut[t - 6] = env[0];
                sum2 = sum1;
                sum1 = sum;
                highpassOut2 = highpassOut1;
                highpassOut1 = y[0];
                midOut = y[1];
                highOut = nextHighOut;
            }
            inZ1 = zIn1;
            inZ2 = zIn2;
            highpass.z1 = ahZ1[0];
            highpass.z2 = ahZ2[0];
            midPeak.z1 = ahZ1[1];
            midPeak.z2 = ahZ2[1];
            highPeak.z1 = hiZ1;
            highPeak.z2 = hiZ2;
            envelope = env;
        }

        // Steps n to n + 5, emptying it: samples n - 2 and n - 1 through the high-pass, n - 4 on
        // through the mid peak, n - 5 on through the high peak, n - 6 on through the detector.
        const double lastHighpassOuts[4] = {highpassOut2, highpassOut1, Step(highpass, sum2),
                                            Step(highpass, sum1)};
        const double lastMidOuts[5] = {midOut, Step(midPeak, lastHighpassOuts[0]),
                                       Step(midPeak, lastHighpassOuts[1]), Step(midPeak, lastHighpassOuts[2]),
                                       Step(midPeak, lastHighpassOuts[3])};
        double lastHighOuts[6] = {highOut};
        for (int k = 0; k < 5; ++k)
            lastHighOuts[k + 1] = Step(highPeak, lastMidOuts[k]);
        for (int k = 0; k < 6; ++k)
            detect(n - 6 + k, lastHighOuts[k], envelope, attack, release);

        dyx.mInBandpassL.z1 = inZ1[0];
        dyx.mInBandpassR.z1 = inZ1[1];
        dyx.mInBandpassL.z2 = inZ2[0];
        dyx.mInBandpassR.z2 = inZ2[1];
        dyx.mScHighpass = highpass;
        dyx.mScMidPeak = midPeak;
        dyx.mScHighPeak = highPeak;
        dyx.mCompressor.envelope = envelope[0];
    }
};

// The same stages in the wide build, with the three side-chain filters stepping in the lanes of
// one AVX register: one step of their arithmetic and one rounding for the three. Each filter hands
// its output on through the slice's memory and the next takes it three steps later, which leaves
// the recursion of their shared register room: the filter two stages on waits for nothing its
// step makes. The long chains of a sample are cut across steps as well, so that what a step
// computes mostly waits for what earlier steps made, not for its own results. At step t: sample t
// through the input band-passes, t - 1 through their colouring, t - 2 into the side-chain sum,
// t - D through the high-pass (D, the sum's delay, long enough for the sum to be ready: 4, or 6
// for the longer Interstage sum), t - D - 3 through the mid peak, t - D - 6 through the high peak,
// t - D - 8 through the detector's read and t - D - 10 through its smoothing (the reads and the
// readings handed on through memory too). Before the steps the stages fill one after the other,
// after them they empty; each filter takes its samples in order.
class DYX::WideSequentialPass
{
public:
    // The pipeline fills over its first steps: slices shorter than this run sample by sample.
    static constexpr int kMinFrames = 17;

    template <bool kExternal, bool kInterstage>
    DYX_WIDE static void Run(DYX& dyx, sample** inputs, int start, int n, const BlockSettings& s)
    {
        constexpr int kHighpassLag = kInterstage ? 6 : 4;
        constexpr int kMidLag = kHighpassLag + kFilterLag;
        constexpr int kHighLag = kMidLag + kFilterLag;
        constexpr int kReadLag = kHighLag + 2;
        constexpr int kSmoothLag = kReadLag + 2;
        // The first step: the detector has smoothed sample 0 in the fill.
        constexpr int kFirst = kSmoothLag + 1;
        static_assert(kFirst <= kMinFrames);

        SliceValues& v = *dyx.mSlice;
        const double* inL = inputs[0] + start;
        const double* inR = inputs[1] + start;
        const double* sideL = kExternal ? inputs[2] + start : nullptr;
        const double* sideR = kExternal ? inputs[3] + start : nullptr;
        double* inOutL = v.inL;
        double* inOutR = v.inR;
        double* sums = v.sideSum;
        double* highpassOuts = v.highpassOut;
        double* midOuts = v.midPeakOut;
        double* highOuts = v.highPeakOut;
        double* levels = v.detectorLevel;
        double* envOut = v.envelope;
        const double h1 = s.harmonics1, h2 = s.harmonics2;

        const BiquadLanes input(dyx.mInBandpassL, dyx.mInBandpassR);
        const Pair inA0 = input.a0, inA1 = input.a1, inA2 = input.a2, inB1 = input.b1, inB2 = input.b2;
        Pair inZ1 = input.z1, inZ2 = input.z2;
        // Input band-passes, both channels of sample t with its offset: every filter boundary is
        // single precision.
        const auto bandpass = [&](int t, Pair offset) __attribute__((always_inline))
        {
            const Pair raw = Pair{inL[t], inR[t]} + offset;
            return ThroughSingle(StepLocal(ThroughSingle(raw), inA0, inA1, inA2, inB1, inB2, inZ1, inZ2));
        };
        // The colouring of the band-passes' output, then the side-chain source and sum, in single
        // precision like every filter input: the input stage's outputs or the side-chain inputs (no
        // offset added), summed to mono.
        const auto colour = [&](int t, Pair filtered) __attribute__((always_inline))
        {
            const Pair out = AddHarmonics(filtered, h1, h2);
            inOutL[t] = out[0];
            inOutR[t] = out[1];
            return out;
        };
        const auto sum = [&](int t, Pair out) __attribute__((always_inline))
        {
            const double left = kExternal ? sideL[t] : out[0];
            const double right = kExternal ? sideR[t] : out[1];
            sums[t] = kInterstage ? static_cast<double>(static_cast<float>(InterstageShape(right + left)))
                                  : static_cast<double>(static_cast<float>((right + left) * kMonoSumFactor));
        };
        Biquad highpass = dyx.mScHighpass;
        Biquad midPeak = dyx.mScMidPeak;
        Biquad highPeak = dyx.mScHighPeak;
        SameWordLanes envelope = BothLanes(dyx.mCompressor.envelope);
        const auto smooth = [&](int t, double level, SameWordLanes attack, SameWordLanes release)
            __attribute__((always_inline))
        {
            envelope = DYXCOMP::SmoothWithoutHold(envelope, level, attack, release);
            envOut[t] = envelope[0];
        };
        const Pair even = BothLanes(v.offsetEven);
        const Pair odd = BothLanes(v.offsetOdd);

        // The fill: each stage as far as the first step leaves it; the detector meets sample 0
        // with the times it found, then the follow-up sets the block's.
        for (int t = 0; t < kFirst - 2; ++t)
            sum(t, colour(t, bandpass(t, t % 2 == 0 ? even : odd)));
        Pair colourOut = colour(kFirst - 2, bandpass(kFirst - 2, kFirst % 2 == 0 ? even : odd));
        Pair bandpassOut = bandpass(kFirst - 1, (kFirst - 1) % 2 == 0 ? even : odd);
        for (int t = 0; t < kFirst - kHighpassLag; ++t)
            highpassOuts[t] = Step(highpass, sums[t]);
        for (int t = 0; t < kFirst - kMidLag; ++t)
            midOuts[t] = Step(midPeak, highpassOuts[t]);
        static_assert(kFirst - kSmoothLag == 1);
        for (int t = 0; t < kFirst - kHighLag; ++t)
            highOuts[t] = Step(highPeak, midOuts[t]);
        for (int t = 0; t < kFirst - kReadLag; ++t)
            levels[t] = DYXCOMP::DetectorLevel(highOuts[t]);
        smooth(0, levels[0], BothLanes(dyx.mCompressor.attackCoef), BothLanes(dyx.mCompressor.releaseCoef));
        dyx.ApplyDetectorTimes(s.attackMs, s.releaseMs);
        const SameWordLanes attack = BothLanes(dyx.mCompressor.attackCoef);
        const SameWordLanes release = BothLanes(dyx.mCompressor.releaseCoef);

        {
            // The side-chain filters' lanes: high-pass, mid peak, high peak and an idle fourth.
            const Quad a0 = {highpass.a0, midPeak.a0, highPeak.a0, 0.};
            const Quad a1 = {highpass.a1, midPeak.a1, highPeak.a1, 0.};
            const Quad a2 = {highpass.a2, midPeak.a2, highPeak.a2, 0.};
            const Quad b1 = {highpass.b1, midPeak.b1, highPeak.b1, 0.};
            const Quad b2 = {highpass.b2, midPeak.b2, highPeak.b2, 0.};
            Quad z1 = {highpass.z1, midPeak.z1, highPeak.z1, 0.};
            Quad z2 = {highpass.z2, midPeak.z2, highPeak.z2, 0.};
            Pair offset = kFirst % 2 == 0 ? even : odd;
            SameWordLanes env = envelope;
            for (int t = kFirst; t < n; ++t)
            {
                sum(t - 2, colourOut);
                colourOut = colour(t - 1, bandpassOut);
                bandpassOut = bandpass(t, offset);
                offset = -offset;
                // Each lane's input is a single-precision value already: the stage before rounded it.
                // Each is read by itself: a wider read across two recent writes would wait for both
                // to reach the cache instead of taking them from the writes in flight.
                const Quad x = _mm256_insertf128_pd(
                    _mm256_castpd128_pd256(
                        _mm_loadh_pd(_mm_load_sd(sums + t - kHighpassLag), highpassOuts + t - kMidLag)),
                    _mm_load_sd(midOuts + t - kHighLag), 1);
                const Quad out = x * a0 + z1;
                z1 = x * a1 + z2 - b1 * out;
                z2 = x * a2 - b2 * out;
                const Quad y = _mm256_cvtps_pd(_mm256_cvtpd_ps(out));
                const Pair filtered = _mm256_castpd256_pd128(y);
                highpassOuts[t - kHighpassLag] = filtered[0];
                midOuts[t - kMidLag] = filtered[1];
                // Detector: the smoothing of the reading the step before made, then the read of the
                // high peak's output the step before made.
                env = DYXCOMP::SmoothWithoutHold(env, levels[t - kSmoothLag], attack, release);
                envOut[t - kSmoothLag] = env[0];
                levels[t - kReadLag] = DYXCOMP::DetectorLevel(highOuts[t - kReadLag]);
                highOuts[t - kHighLag] = _mm256_extractf128_pd(y, 1)[0];
            }
            envelope = env;
            const Pair lowZ1 = _mm256_castpd256_pd128(z1), highZ1 = _mm256_extractf128_pd(z1, 1);
            const Pair lowZ2 = _mm256_castpd256_pd128(z2), highZ2 = _mm256_extractf128_pd(z2, 1);
            highpass.z1 = lowZ1[0];
            midPeak.z1 = lowZ1[1];
            highPeak.z1 = highZ1[0];
            highpass.z2 = lowZ2[0];
            midPeak.z2 = lowZ2[1];
            highPeak.z2 = highZ2[0];
        }

        // The emptying: each stage takes the samples the steps left it, the detector first the
        // reading and the output the last step left.
        sum(n - 2, colourOut);
        sum(n - 1, colour(n - 1, bandpassOut));
        for (int t = n - kHighpassLag; t < n; ++t)
            highpassOuts[t] = Step(highpass, sums[t]);
        for (int t = n - kMidLag; t < n; ++t)
            midOuts[t] = Step(midPeak, highpassOuts[t]);
        for (int t = n - kSmoothLag; t < n - kReadLag; ++t)
            smooth(t, levels[t], attack, release);
        for (int t = n - kReadLag; t < n - kHighLag; ++t)
            smooth(t, DYXCOMP::DetectorLevel(highOuts[t]), attack, release);
        for (int t = n - kHighLag; t < n; ++t)
            smooth(t, DYXCOMP::DetectorLevel(Step(highPeak, midOuts[t])), attack, release);

        dyx.mInBandpassL.z1 = inZ1[0];
        dyx.mInBandpassR.z1 = inZ1[1];
        dyx.mInBandpassL.z2 = inZ2[0];
        dyx.mInBandpassR.z2 = inZ2[1];
        dyx.mScHighpass = highpass;
        dyx.mScMidPeak = midPeak;
        dyx.mScHighPeak = highPeak;
        dyx.mCompressor.envelope = envelope[0];
    }

private:
    // How many steps after a filter's output the next filter takes it.
    static constexpr int kFilterLag = 3;
};

template <bool kWide> void DYX::SequentialStages(sample** inputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // The offset flips sign before use, so it sits at the Nyquist frequency and the filters never
    // see exact zeros (which would let their states decay into denormals). Negation is exact, so
    // the offsets of a slice alternate between two values.
    v.offsetEven = -mAntiDenormalOffset;
    v.offsetOdd = mAntiDenormalOffset;
    if (n % 2 != 0)
        mAntiDenormalOffset = v.offsetEven;

    // The pass needs both band-passes alike (they always are: they get the same settings), a
    // detector that can never hold (hold is always 0 in the chain) and a few samples to fill its
    // pipeline; otherwise sample by sample.
    constexpr int kMinFrames = kWide ? WideSequentialPass::kMinFrames : SequentialPass::kMinFrames;
    if (!SameCoefficients(mInBandpassL, mInBandpassR) || mCompressor.CanHold() || n < kMinFrames)
    {
        for (int i = 0; i < n; ++i)
        {
            const double g = i % 2 == 0 ? v.offsetEven : v.offsetOdd;
            const double sL = AddHarmonics(mInBandpassL.Process(static_cast<float>(inputs[0][start + i] + g)),
                                           s.harmonics1, s.harmonics2);
            const double sR = AddHarmonics(mInBandpassR.Process(static_cast<float>(inputs[1][start + i] + g)),
                                           s.harmonics1, s.harmonics2);
            const double scL = s.externalSidechain ? inputs[2][start + i] : sL;
            const double scR = s.externalSidechain ? inputs[3][start + i] : sR;
            const float sum = s.interstage == 1 ? static_cast<float>(InterstageShape(scR + scL))
                                                : static_cast<float>((scR + scL) * kMonoSumFactor);
            v.inL[i] = sL;
            v.inR[i] = sR;
            v.envelope[i] = mCompressor.FollowLevel(
                DYXCOMP::DetectorLevel(mScHighPeak.Process(mScMidPeak.Process(mScHighpass.Process(sum)))));
            if (i == 0)
                ApplyDetectorTimes(s.attackMs, s.releaseMs);
        }
        return;
    }

    const auto run = [&]<bool kExternal, bool kInterstage>()
    {
        if constexpr (kWide)
            WideSequentialPass::Run<kExternal, kInterstage>(*this, inputs, start, n, s);
        else
            SequentialPass::Run<kExternal, kInterstage>(*this, inputs, start, n, s);
    };
    if (s.externalSidechain)
    {
        if (s.interstage == 1)
            run.template operator()<true, true>();
        else
            run.template operator()<true, false>();
    }
    else
    {
        if (s.interstage == 1)
            run.template operator()<false, true>();
        else
            run.template operator()<false, false>();
    }
}

} // namespace dyx
