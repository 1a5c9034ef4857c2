// The chain in phases over slices of a block, the path hosts run: first the stages that are
// sequential sample by sample (the input stage, the side-chain sum, the detector with the gain and
// the needle), then the gain stage, mix and output in passes that have no dependence from sample to
// sample. The same bits as the plain path (DYXPlainPath.cpp), built twice: for the base instruction
// set and with AVX-512.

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

template <>
void DYX::RunInputStage<false>(const double* inL, const double* inR, int n, const BlockSettings& s)
{
    InputStage(inL, inR, n, s);
}
template <>
DYX_WIDE void DYX::RunInputStage<true>(const double* inL, const double* inR, int n, const BlockSettings& s)
{
    InputStage(inL, inR, n, s);
}
template <> void DYX::RunSidechainSum<false>(sample** inputs, int start, int n, const BlockSettings& s)
{
    SidechainSum(inputs, start, n, s);
}
template <>
DYX_WIDE void DYX::RunSidechainSum<true>(sample** inputs, int start, int n, const BlockSettings& s)
{
    SidechainSum(inputs, start, n, s);
}
template <> void DYX::RunDetectorAndGain<false>(int from, int to, const BlockSettings& s)
{
    DetectorAndGain(from, to, s);
}
template <> DYX_WIDE void DYX::RunDetectorAndGain<true>(int from, int to, const BlockSettings& s)
{
    DetectorAndGain(from, to, s);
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
    RunSequentialStages<kWide>(inputs, start, n, s);
    if (s.oversampled)
        RunGainStageOversampled<kWide>(inputs, outputs, start, n, s);
    else
        RunGainStageBaseRate<kWide>(inputs, outputs, start, n, s);
}

template <bool kWide> void DYX::RunSequentialStages(sample** inputs, int start, int n, const BlockSettings& s)
{
    RunInputStage<kWide>(inputs[0] + start, inputs[1] + start, n, s);
    RunSidechainSum<kWide>(inputs, start, n, s);

    // The first sample runs alone: the parameter follow-up after it changes the detector and the
    // gain computer from the next sample on. The settings hold for the whole block, so after the
    // block's first sample every further call would change nothing.
    RunDetectorAndGain<kWide>(0, std::min(n, 1), s);
    ApplyDetectorSettings(s.attackMs, s.releaseMs, s.ratio, s.thresholdDb);
    RunDetectorAndGain<kWide>(1, n, s);
}

void DYX::SidechainSum(sample** inputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // Side-chain source and sum: the input stage's outputs or the side-chain inputs (no offset
    // added), summed to mono, each sample on its own.
    const double* sideL = s.externalSidechain ? inputs[2] + start : v.inL;
    const double* sideR = s.externalSidechain ? inputs[3] + start : v.inR;
    if (s.interstage == 1)
    {
        for (int i = 0; i < n; ++i)
            v.detector[i] = static_cast<float>(InterstageShape(sideR[i] + sideL[i]));
    }
    else
    {
        for (int i = 0; i < n; ++i)
            v.detector[i] = static_cast<float>((sideR[i] + sideL[i]) * kMonoSumFactor);
    }
}

void DYX::DetectorAndGain(int from, int to, const BlockSettings& s)
{
    if (from >= to)
        return;
    SliceValues& v = *mSlice;

    // Side-chain filters and detector. Sample by sample through recursive states, so they are held
    // in locals for the pass (in registers, not reloaded around every store of a result).
    Biquad highpass = mScHighpass;
    Biquad midPeak = mScMidPeak;
    Biquad highPeak = mScHighPeak;
    for (int i = from; i < to; ++i)
        v.envelope[i] = highPeak.Process(midPeak.Process(highpass.Process(v.detector[i])));
    mScHighpass = highpass;
    mScMidPeak = midPeak;
    mScHighPeak = highPeak;
    // The curve read needs no state, so its work fills the wait for the envelope's recursion.
    compressor detector = mCompressor;
    if (detector.CanHold())
    {
        for (int i = from; i < to; ++i)
            v.envelope[i] = detector.FollowLevel(DYXCOMP::DetectorLevel(v.envelope[i]));
    }
    else
    {
        // No hold can start (always so in the chain): the smoothing alone, its word kept in lanes.
        const SameWordLanes attack = BothLanes(detector.attackCoef);
        const SameWordLanes release = BothLanes(detector.releaseCoef);
        SameWordLanes envelope = BothLanes(detector.envelope);
        for (int i = from; i < to; ++i)
        {
            envelope =
                DYXCOMP::SmoothWithoutHold(envelope, DYXCOMP::DetectorLevel(v.envelope[i]), attack, release);
            v.envelope[i] = envelope[0];
        }
        detector.envelope = envelope[0];
    }

    // Gain computer, then the gain; no reduction is a gain of exactly 1 (e^0), without the
    // exponential.
    const double quietBelow = QuietEnvelopeBound(detector);
    // Ratio and limit hold for the whole pass.
    const double lineSlope = detector.LineSlope();
    for (int i = from; i < to; ++i)
        v.gainReductionDb[i] = GainReductionDb(detector, v.envelope[i], quietBelow, lineSlope);
    mCompressor = detector;
    // The meter follows each gain as it is computed: Bypass is read here, once per frame, for the
    // meter and later for the output alike. The needle's recursion then runs in the shadow of the
    // exponential's work instead of waiting on its own.
    SameWordLanes meter = BothLanes(mMeterState);
    double deepest = mBlockDeepestReductionDb;
    for (int i = from; i < to; ++i)
    {
        const double gain = v.gainReductionDb[i] == 0. ? 1. : std::exp(v.gainReductionDb[i] * kDbToLn);
        v.gain[i] = gain;
        const bool on = mBypass.Get() == 1;
        v.bypassOn[i] = on ? -1 : 0;
        // The needle's target is the gain itself.
        meter = VuFollowLanes(meter, on ? gain : 0., s.meterCoefficient);
        // The block's deepest reduction, for readers that poll at their own rate; like the
        // needle, it runs in the shadow of the exponential.
        deepest = v.gainReductionDb[i] < deepest ? v.gainReductionDb[i] : deepest;
    }
    mBlockDeepestReductionDb = deepest;
    mMeterState = meter[0];
    mMeterValue = meter[0];
    mGainReductionDb = v.gainReductionDb[to - 1];
    mCurrentGain = v.gain[to - 1];
}

void DYX::InputStage(const double* inL, const double* inR, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // The offset flips sign before use, so it sits at the Nyquist frequency and the filters never
    // see exact zeros (which would let their states decay into denormals). Negation is exact, so
    // the offsets of a slice alternate between two values, written without carrying the member
    // word through memory from sample to sample.
    const double flipped = -mAntiDenormalOffset;
    const double kept = mAntiDenormalOffset;
    for (int i = 0; i + 1 < n; i += 2)
    {
        v.offset[i] = flipped;
        v.offset[i + 1] = kept;
    }
    if (n % 2 != 0)
    {
        v.offset[n - 1] = flipped;
        mAntiDenormalOffset = flipped;
    }

    // Both band-passes have the same settings, so they can step together in the two lanes of one
    // register; each lane does exactly what Biquad::Process does. Every filter boundary is single
    // precision.
    if (!SameCoefficients(mInBandpassL, mInBandpassR))
    {
        for (int i = 0; i < n; ++i)
        {
            const double g = v.offset[i];
            v.inL[i] = AddHarmonics(mInBandpassL.Process(static_cast<float>(inL[i] + g)), s.harmonics1,
                                    s.harmonics2);
            v.inR[i] = AddHarmonics(mInBandpassR.Process(static_cast<float>(inR[i] + g)), s.harmonics1,
                                    s.harmonics2);
        }
        return;
    }
    using FloatPair = float __attribute__((vector_size(8)));
    const Biquad& f = mInBandpassL;
    const Pair a0 = {f.a0, f.a0}, a1 = {f.a1, f.a1}, a2 = {f.a2, f.a2}, b1 = {f.b1, f.b1}, b2 = {f.b2, f.b2};
    Pair z1 = {mInBandpassL.z1, mInBandpassR.z1};
    Pair z2 = {mInBandpassL.z2, mInBandpassR.z2};
    for (int i = 0; i < n; ++i)
    {
        const double g = v.offset[i];
        const Pair raw = {inL[i] + g, inR[i] + g};
        const Pair x = __builtin_convertvector(__builtin_convertvector(raw, FloatPair), Pair);
        const Pair out = x * a0 + z1;
        z1 = x * a1 + z2 - b1 * out;
        z2 = x * a2 - b2 * out;
        const Pair b = __builtin_convertvector(__builtin_convertvector(out, FloatPair), Pair);
        const Pair sOut = AddHarmonics(b, s.harmonics1, s.harmonics2);
        v.inL[i] = sOut[0];
        v.inR[i] = sOut[1];
    }
    mInBandpassL.z1 = z1[0];
    mInBandpassR.z1 = z1[1];
    mInBandpassL.z2 = z2[0];
    mInBandpassR.z2 = z2[1];
}

// The end of the chain for the frames of one slice: mix and output, with Bypass as each frame read
// it for the meter. Each frame's inputs are read before its outputs are written, as hosts that
// process in place need.
class DYX::OutputPass
{
public:
    OutputPass(DYX& dyx, sample** inputs, sample** outputs, int start, const BlockSettings& s)
        : mSlice(*dyx.mSlice), mInL(inputs[0] + start), mInR(inputs[1] + start), mOutL(outputs[0] + start),
          mOutR(outputs[1] + start), mMix(s.mix)
    {
    }

    // Frames i and i + 1.
    [[gnu::always_inline]] void Pair2(int i, Pair wetL, Pair wetR, Pair dryL, Pair dryR)
    {
        const Pair offset = LoadPair(mSlice.offset + i);
        const Pair mixL = ((1 - mMix) * dryL + mMix * wetL) - offset;
        const Pair mixR = ((1 - mMix) * dryR + mMix * wetR) - offset;
        const Pair inL = LoadPair(mInL + i);
        const Pair inR = LoadPair(mInR + i);
        // Output: the chain's result, or the input itself for frames that read Bypass as off.
        using Mask = std::int64_t __attribute__((vector_size(16)));
        Mask on;
        std::memcpy(&on, mSlice.bypassOn + i, sizeof on);
        StorePair(mOutL + i, on != 0 ? mixL : inL);
        StorePair(mOutR + i, on != 0 ? mixR : inR);
    }

    [[gnu::always_inline]] void One(int i, double wetL, double wetR, double dryL, double dryR)
    {
        const double mixL = ((1 - mMix) * dryL + mMix * wetL) - mSlice.offset[i];
        const double mixR = ((1 - mMix) * dryR + mMix * wetR) - mSlice.offset[i];
        const bool on = mSlice.bypassOn[i] != 0;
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
};

void DYX::GainStageBaseRate(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // Gain stage, with the second colouring, then Output; the dry signal is the input itself, so
    // the mix and the output follow in the same pass.
    const double* inL = inputs[0] + start;
    const double* inR = inputs[1] + start;
    OutputPass pass(*this, inputs, outputs, start, s);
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
        const double wetL = s.outputFactor * AddHarmonics(v.inL[i] * v.gain[i], s.harmonics1, s.harmonics2);
        const double wetR = s.outputFactor * AddHarmonics(v.inR[i] * v.gain[i], s.harmonics1, s.harmonics2);
        pass.One(i, wetL, wetR, inL[i], inR[i]);
    }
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
    OutputPass pass(*this, inputs, outputs, start, s);
    int i = 0;
    for (; i + 2 <= n; i += 2)
        pass.Pair2(i, s.outputFactor * LoadPair(v.wetL + i), s.outputFactor * LoadPair(v.wetR + i),
                   LoadPair(v.dryL + i), LoadPair(v.dryR + i));
    for (; i < n; ++i)
        pass.One(i, s.outputFactor * v.wetL[i], s.outputFactor * v.wetR[i], v.dryL[i], v.dryR[i]);
}

} // namespace dyx
