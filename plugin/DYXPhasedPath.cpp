// The chain in phases over slices of a block, the path hosts run: first the stages that are
// sequential sample by sample (the input stage, the side-chain sum and filters and the detector in
// one pass, then the gain computer with the gain and the needle), then the gain stage, mix and
// output in passes that have no dependence from sample to sample. The same bits as the plain path
// (DYXPlainPath.cpp), built twice: for the base instruction set and with AVX-512.

#include "dsp/HalfbandDots.h"
#include "dsp/TransferCurves.h"
#include "plugin/ChainShared.h"
#include "plugin/DYX.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace dyx
{

using namespace chain;

// Each stage's two builds; the bodies follow.
#define DYX_WIDE [[gnu::target("avx512f,avx512vl,avx512bw,avx512dq")]]

template <> void DYX::RunSequentialStages<false>(sample** inputs, int start, int n, const BlockSettings& s)
{
    SequentialStages(inputs, start, n, s);
}
template <>
DYX_WIDE void DYX::RunSequentialStages<true>(sample** inputs, int start, int n, const BlockSettings& s)
{
    SequentialStages(inputs, start, n, s);
}
template <> void DYX::RunGainAndMeter<false>(int from, int to, const BlockSettings& s)
{
    GainAndMeter(from, to, s);
}
template <> DYX_WIDE void DYX::RunGainAndMeter<true>(int from, int to, const BlockSettings& s)
{
    GainAndMeter(from, to, s);
}
template <>
void DYX::RunGainStageBaseRate<false>(sample** inputs, sample** outputs, int start, int n,
                                      const BlockSettings& s)
{
    GainStageBaseRate(inputs, outputs, start, n, s);
}
template <>
DYX_WIDE void DYX::RunGainStageBaseRate<true>(sample** inputs, sample** outputs, int start, int n,
                                              const BlockSettings& s)
{
    GainStageBaseRate(inputs, outputs, start, n, s);
}
template <>
void DYX::RunGainStageOversampled<false>(sample** inputs, sample** outputs, int start, int n,
                                         const BlockSettings& s)
{
    GainStageOversampled(inputs, outputs, start, n, s);
}
template <>
DYX_WIDE void DYX::RunGainStageOversampled<true>(sample** inputs, sample** outputs, int start, int n,
                                                 const BlockSettings& s)
{
    GainStageOversampled(inputs, outputs, start, n, s);
}

#undef DYX_WIDE

void DYX::RenderSlice(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    if (ActiveSimdLevel() == SimdLevel::kAvx512)
        RunSlice<true>(inputs, outputs, start, n, s);
    else
        RunSlice<false>(inputs, outputs, start, n, s);
}

template <bool kWide>
void DYX::RunSlice(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    mSlice->bypassOffSeen = false;
    // The parameter follow-up after the block's first sample changes the detector and the gain
    // computer from the next sample on; the settings hold for the whole block, so after its first
    // sample every further call would change nothing. The sequential stages apply the detector's
    // part after the first sample's envelope, the gain computer's part follows its first gain.
    RunSequentialStages<kWide>(inputs, start, n, s);
    RunGainAndMeter<kWide>(0, std::min(n, 1), s);
    ApplyGainComputerSettings(s.ratio, s.thresholdDb);
    RunGainAndMeter<kWide>(1, n, s);
    if (s.oversampled)
        RunGainStageOversampled<kWide>(inputs, outputs, start, n, s);
    else
        RunGainStageBaseRate<kWide>(inputs, outputs, start, n, s);
}

namespace
{

using FloatPair = float __attribute__((vector_size(8)));

// Both lanes rounded to single precision and widened back: a filter boundary.
[[gnu::always_inline]] inline Pair ThroughSingle(Pair x)
{
    return __builtin_convertvector(__builtin_convertvector(x, FloatPair), Pair);
}

// Biquad::Process on an input already widened from single precision, returning its output widened
// the same way: the same operations in the same order.
[[gnu::always_inline]] inline double Step(Biquad& f, double x)
{
    const double out = x * f.a0 + f.z1;
    f.z1 = x * f.a1 + f.z2 - f.b1 * out;
    f.z2 = x * f.a2 - f.b2 * out;
    return static_cast<float>(out);
}

// Two biquads stepping together, one in each lane, each lane exactly as Biquad::Process.
struct BiquadLanes
{
    BiquadLanes(const Biquad& first, const Biquad& second)
        : a0{first.a0, second.a0}, a1{first.a1, second.a1}, a2{first.a2, second.a2}, b1{first.b1, second.b1},
          b2{first.b2, second.b2}, z1{first.z1, second.z1}, z2{first.z2, second.z2}
    {
    }

    // The outputs, not yet rounded.
    [[gnu::always_inline]] Pair Step(Pair x)
    {
        const Pair out = x * a0 + z1;
        z1 = x * a1 + z2 - b1 * out;
        z2 = x * a2 - b2 * out;
        return out;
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

} // namespace

// Input stage, side-chain source and sum, side-chain filters and detector in one pass over a
// slice, so that their recursions are in flight together instead of each pass waiting on its own:
// the input band-passes step in the two lanes of one register, and the side-chain's high-pass runs
// one sample ahead of its mid peak in the lanes of another (the high-pass's output on sample t is
// the mid peak's input on the next step), the high peak and the detector following the mid peak.
class DYX::SequentialPass
{
public:
    SequentialPass(DYX& dyx, sample** inputs, int start, const BlockSettings& s)
        : mDyx(dyx), mSlice(*dyx.mSlice), mSettings(s), mInL(inputs[0] + start), mInR(inputs[1] + start),
          mSideL(s.externalSidechain ? inputs[2] + start : nullptr),
          mSideR(s.externalSidechain ? inputs[3] + start : nullptr),
          mInput(dyx.mInBandpassL, dyx.mInBandpassR), mHighpass(dyx.mScHighpass), mMidPeak(dyx.mScMidPeak),
          mHighPeak(dyx.mScHighPeak), mEnvelope(BothLanes(dyx.mCompressor.envelope))
    {
        SetDetectorTimes();
    }

    template <bool kExternal, bool kInterstage> [[gnu::always_inline]] void Run(int n)
    {
        SliceValues& v = mSlice;
        double g = v.offsetEven;
        // Sample 0 through to its high-pass output.
        double highpassOut = Step(mHighpass, Sum<kExternal, kInterstage>(0, Input(0, g)));
        // Sample 0 through the rest with the detector times it found; sample 1 to its high-pass.
        if (n >= 2)
        {
            g = -g;
            const double sum = Sum<kExternal, kInterstage>(1, Input(1, g));
            Detect(0, Step(mHighPeak, Step(mMidPeak, highpassOut)));
            highpassOut = Step(mHighpass, sum);
        }
        else
        {
            Detect(0, Step(mHighPeak, Step(mMidPeak, highpassOut)));
        }
        mDyx.ApplyDetectorTimes(mSettings.attackMs, mSettings.releaseMs);
        SetDetectorTimes();
        if (n < 2)
            return;

        BiquadLanes ahead(mHighpass, mMidPeak);
        for (int t = 2; t < n; ++t)
        {
            g = -g;
            const Pair x = {Sum<kExternal, kInterstage>(t, Input(t, g)), highpassOut};
            const Pair y = ThroughSingle(ahead.Step(x));
            highpassOut = y[0];
            Detect(t - 1, Step(mHighPeak, y[1]));
        }
        ahead.Store(mHighpass, mMidPeak);
        Detect(n - 1, Step(mHighPeak, Step(mMidPeak, highpassOut)));
    }

    void Finish()
    {
        mInput.Store(mDyx.mInBandpassL, mDyx.mInBandpassR);
        mDyx.mScHighpass = mHighpass;
        mDyx.mScMidPeak = mMidPeak;
        mDyx.mScHighPeak = mHighPeak;
        mDyx.mCompressor.envelope = mEnvelope[0];
    }

private:
    void SetDetectorTimes()
    {
        mAttack = BothLanes(mDyx.mCompressor.attackCoef);
        mRelease = BothLanes(mDyx.mCompressor.releaseCoef);
    }

    // Input stage, both channels of sample t with its offset g: every filter boundary is single
    // precision.
    [[gnu::always_inline]] Pair Input(int t, double g)
    {
        const Pair raw = {mInL[t] + g, mInR[t] + g};
        const Pair out = AddHarmonics(ThroughSingle(mInput.Step(ThroughSingle(raw))), mSettings.harmonics1,
                                      mSettings.harmonics2);
        mSlice.inL[t] = out[0];
        mSlice.inR[t] = out[1];
        return out;
    }

    // Side-chain source and sum of sample t, in single precision like every filter input: the
    // input stage's outputs or the side-chain inputs (no offset added), summed to mono.
    template <bool kExternal, bool kInterstage> [[gnu::always_inline]] double Sum(int t, Pair input) const
    {
        const double left = kExternal ? mSideL[t] : input[0];
        const double right = kExternal ? mSideR[t] : input[1];
        if constexpr (kInterstage)
            return static_cast<float>(InterstageShape(right + left));
        else
            return static_cast<float>((right + left) * kMonoSumFactor);
    }

    // Detector, on the side-chain filters' output for sample t.
    [[gnu::always_inline]] void Detect(int t, double filtered)
    {
        mEnvelope =
            DYXCOMP::SmoothWithoutHold(mEnvelope, DYXCOMP::DetectorLevel(filtered), mAttack, mRelease);
        mSlice.envelope[t] = mEnvelope[0];
    }

    DYX& mDyx;
    SliceValues& mSlice;
    const BlockSettings& mSettings;
    const double* mInL;
    const double* mInR;
    const double* mSideL;
    const double* mSideR;
    BiquadLanes mInput;
    Biquad mHighpass;
    Biquad mMidPeak;
    Biquad mHighPeak;
    SameWordLanes mEnvelope;
    SameWordLanes mAttack = {};
    SameWordLanes mRelease = {};
};

void DYX::SequentialStages(sample** inputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // The offset flips sign before use, so it sits at the Nyquist frequency and the filters never
    // see exact zeros (which would let their states decay into denormals). Negation is exact, so
    // the offsets of a slice alternate between two values.
    v.offsetEven = -mAntiDenormalOffset;
    v.offsetOdd = mAntiDenormalOffset;
    if (n % 2 != 0)
        mAntiDenormalOffset = v.offsetEven;

    // The pass needs both band-passes alike (they always are: they get the same settings) and a
    // detector that can never hold (hold is always 0 in the chain); otherwise sample by sample.
    if (!SameCoefficients(mInBandpassL, mInBandpassR) || mCompressor.CanHold())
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

    SequentialPass pass(*this, inputs, start, s);
    if (s.externalSidechain)
    {
        if (s.interstage == 1)
            pass.Run<true, true>(n);
        else
            pass.Run<true, false>(n);
    }
    else
    {
        if (s.interstage == 1)
            pass.Run<false, true>(n);
        else
            pass.Run<false, false>(n);
    }
    pass.Finish();
}

void DYX::GainAndMeter(int from, int to, const BlockSettings& s)
{
    if (from >= to)
        return;
    SliceValues& v = *mSlice;

    // Gain computer, then the gain; no reduction is a gain of exactly 1 (e^0), without the
    // exponential.
    compressor detector = mCompressor;
    const double quietBelow = QuietEnvelopeBound(detector);
    // Ratio and limit hold for the whole pass.
    const double lineSlope = detector.LineSlope();
    double gainReductionDb = 0.;
    auto gainAt = [&](int i)
    {
        gainReductionDb = GainReductionDb(detector, v.envelope[i], quietBelow, lineSlope);
        const double gain = gainReductionDb == 0. ? 1. : std::exp(gainReductionDb * kDbToLn);
        v.gain[i] = gain;
        return gain;
    };

    // The meter follows each gain as it is computed: Bypass is read here, once per frame, for the
    // meter and later for the output alike. The needle's target is the gain itself, or 0 where the
    // frame read Bypass as off. Until a frame does, the frames need no record of what they read.
    SameWordLanes meter = BothLanes(mMeterState);
    int i = from;
    if (!v.bypassOffSeen)
    {
        for (; i < to; ++i)
        {
            const double gain = gainAt(i);
            if (mBypass.Get() != 1) [[unlikely]]
                break;
            meter = VuFollowLanes(meter, gain, s.meterCoefficient);
        }
        if (i < to)
        {
            v.bypassOffSeen = true;
            std::fill(v.bypassOn, v.bypassOn + i, std::int64_t{-1});
            v.bypassOn[i] = 0;
            meter = VuFollowLanes(meter, 0., s.meterCoefficient);
            ++i;
        }
    }
    for (; i < to; ++i)
    {
        const double gain = gainAt(i);
        const bool on = mBypass.Get() == 1;
        v.bypassOn[i] = on ? -1 : 0;
        meter = VuFollowLanes(meter, on ? gain : 0., s.meterCoefficient);
    }
    mCompressor = detector;
    mMeterState = meter[0];
    mMeterValue = meter[0];
    mGainReductionDb = gainReductionDb;
    mCurrentGain = v.gain[to - 1];
}

// The end of the chain for the frames of one slice: mix and output, with Bypass as each frame read
// it for the meter (kAllOn: every frame read it as on). Each frame's inputs are read before its
// outputs are written, as hosts that process in place need.
template <bool kAllOn> class DYX::OutputPass
{
public:
    OutputPass(DYX& dyx, sample** inputs, sample** outputs, int start, const BlockSettings& s)
        : mSlice(*dyx.mSlice), mInL(inputs[0] + start), mInR(inputs[1] + start), mOutL(outputs[0] + start),
          mOutR(outputs[1] + start), mMix(s.mix), mOffsets{mSlice.offsetEven, mSlice.offsetOdd}
    {
    }

    // Frames i and i + 1, i even.
    [[gnu::always_inline]] void Pair2(int i, Pair wetL, Pair wetR, Pair dryL, Pair dryR)
    {
        const Pair mixL = ((1 - mMix) * dryL + mMix * wetL) - mOffsets;
        const Pair mixR = ((1 - mMix) * dryR + mMix * wetR) - mOffsets;
        if constexpr (kAllOn)
        {
            StorePair(mOutL + i, mixL);
            StorePair(mOutR + i, mixR);
        }
        else
        {
            const Pair inL = LoadPair(mInL + i);
            const Pair inR = LoadPair(mInR + i);
            // Output: the chain's result, or the input itself for frames that read Bypass as off.
            using Mask = std::int64_t __attribute__((vector_size(16)));
            Mask on;
            std::memcpy(&on, mSlice.bypassOn + i, sizeof on);
            StorePair(mOutL + i, on != 0 ? mixL : inL);
            StorePair(mOutR + i, on != 0 ? mixR : inR);
        }
    }

    [[gnu::always_inline]] void One(int i, double wetL, double wetR, double dryL, double dryR)
    {
        const double offset = i % 2 == 0 ? mSlice.offsetEven : mSlice.offsetOdd;
        const double mixL = ((1 - mMix) * dryL + mMix * wetL) - offset;
        const double mixR = ((1 - mMix) * dryR + mMix * wetR) - offset;
        const bool on = kAllOn || mSlice.bypassOn[i] != 0;
        const double inL = mInL[i];
        const double inR = mInR[i];
        mOutL[i] = on ? mixL : inL;
        mOutR[i] = on ? mixR : inR;
    }

private:
    const SliceValues& mSlice;
    const double* mInL;
    const double* mInR;
    double* mOutL;
    double* mOutR;
    double mMix;
    Pair mOffsets; // of frames i and i + 1, i even
};

void DYX::GainStageBaseRate(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // Gain stage, with the second colouring, then Output; the dry signal is the input itself, so
    // the mix and the output follow in the same pass.
    const double* inL = inputs[0] + start;
    const double* inR = inputs[1] + start;
    auto run = [&](auto pass)
    {
        int i = 0;
        for (; i + 2 <= n; i += 2)
        {
            const Pair gain = LoadPair(v.gain + i);
            const Pair wetL =
                s.outputFactor * AddHarmonics(LoadPair(v.inL + i) * gain, s.harmonics1, s.harmonics2);
            const Pair wetR =
                s.outputFactor * AddHarmonics(LoadPair(v.inR + i) * gain, s.harmonics1, s.harmonics2);
            pass.Pair2(i, wetL, wetR, LoadPair(inL + i), LoadPair(inR + i));
        }
        for (; i < n; ++i)
        {
            const double wetL =
                s.outputFactor * AddHarmonics(v.inL[i] * v.gain[i], s.harmonics1, s.harmonics2);
            const double wetR =
                s.outputFactor * AddHarmonics(v.inR[i] * v.gain[i], s.harmonics1, s.harmonics2);
            pass.One(i, wetL, wetR, inL[i], inR[i]);
        }
    };
    if (v.bypassOffSeen)
        run(OutputPass<false>(*this, inputs, outputs, start, s));
    else
        run(OutputPass<true>(*this, inputs, outputs, start, s));
}

void DYX::GainStageOversampled(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // Zero-stuffed 2x: the factor 2 restores the level the stuffing halves; of each pair of
    // sub-samples only the first comes out of the down-sampler (decimation).
    auto gainStage = [&](HalfbandFir& up, HalfbandFir& down, const double* in, double* wet)
    {
        up.Interpolate(in, v.upFirst, v.upSecond, n);
        // Independent from sample to sample: the compiler runs this in registers as wide as the
        // build has, each lane exactly as one sample.
        for (int i = 0; i < n; ++i)
        {
            v.upFirst[i] =
                AddHarmonics(v.upFirst[i] * v.gain[i], s.harmonics1, s.harmonics2) * kOversamplingGain;
            v.upSecond[i] =
                AddHarmonics(v.upSecond[i] * v.gain[i], s.harmonics1, s.harmonics2) * kOversamplingGain;
        }
        down.Decimate(v.upFirst, v.upSecond, wet, n);
    };
    gainStage(mUpsamplerL, mDownsamplerL, v.inL, v.wetL);
    gainStage(mUpsamplerR, mDownsamplerR, v.inR, v.wetR);

    // The dry path is delayed by the filters' latency.
    mDryDelayL.ProcessBlock(inputs[0] + start, v.dryL, n, kDryDelayLength);
    mDryDelayR.ProcessBlock(inputs[1] + start, v.dryR, n, kDryDelayLength);

    // Output, then the mix and the output in one pass.
    auto run = [&](auto pass)
    {
        int i = 0;
        for (; i + 2 <= n; i += 2)
            pass.Pair2(i, s.outputFactor * LoadPair(v.wetL + i), s.outputFactor * LoadPair(v.wetR + i),
                       LoadPair(v.dryL + i), LoadPair(v.dryR + i));
        for (; i < n; ++i)
            pass.One(i, s.outputFactor * v.wetL[i], s.outputFactor * v.wetR[i], v.dryL[i], v.dryR[i]);
    };
    if (v.bypassOffSeen)
        run(OutputPass<false>(*this, inputs, outputs, start, s));
    else
        run(OutputPass<true>(*this, inputs, outputs, start, s));
}

} // namespace dyx
