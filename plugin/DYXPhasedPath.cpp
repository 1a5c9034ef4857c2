// The chain in phases over slices of a block, the path hosts run: first the stages that are
// sequential sample by sample (the input stage, the side-chain sum and filters and the detector in
// one pass, DYXSequentialPass.cpp; then the gain computer with the gain and the needle), then the
// gain stage, mix and output in passes that have no dependence from sample to sample. The same
// bits as the plain path (DYXPlainPath.cpp), built twice: for the base instruction set and with
// AVX-512.

#include "dsp/HalfbandDots.h"
#include "dsp/TransferCurves.h"
#include "plugin/ChainShared.h"
#include "plugin/DYX.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

namespace dyx
{

using namespace chain;

// The sequential stages' two builds, in DYXSequentialPass.cpp.
template <> void DYX::RunSequentialStages<false>(sample** inputs, int start, int n, const BlockSettings& s);
template <>
DYX_WIDE void DYX::RunSequentialStages<true>(sample** inputs, int start, int n, const BlockSettings& s);

// Each other stage's two builds; the bodies follow.
template <> void DYX::RunGainAndMeter<false>(int from, int to, const BlockSettings& s)
{
    GainAndMeter<false>(from, to, s);
}
template <> DYX_WIDE void DYX::RunGainAndMeter<true>(int from, int to, const BlockSettings& s)
{
    GainAndMeter<true>(from, to, s);
}
template <>
void DYX::RunGainStageBaseRate<false>(sample** inputs, sample** outputs, int start, int n,
                                      const BlockSettings& s)
{
    GainStageBaseRate<false>(inputs, outputs, start, n, s);
}
template <>
DYX_WIDE void DYX::RunGainStageBaseRate<true>(sample** inputs, sample** outputs, int start, int n,
                                              const BlockSettings& s)
{
    GainStageBaseRate<true>(inputs, outputs, start, n, s);
}
template <>
void DYX::RunGainStageOversampled<false>(sample** inputs, sample** outputs, int start, int n,
                                         const BlockSettings& s)
{
    GainStageOversampled<false>(inputs, outputs, start, n, s);
}
template <>
DYX_WIDE void DYX::RunGainStageOversampled<true>(sample** inputs, sample** outputs, int start, int n,
                                                 const BlockSettings& s)
{
    GainStageOversampled<true>(inputs, outputs, start, n, s);
}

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

template <bool kWide> void DYX::GainAndMeter(int from, int to, const BlockSettings& s)
{
    if (from >= to)
        return;
    SliceValues& v = *mSlice;

    // Gain computer, then the gain; no reduction is a gain of exactly 1 (e^0), without the
    // exponential.
    compressor detector = mCompressor;
    // Ratio and limit hold for the whole pass.
    const double lineSlope = detector.LineSlope();
    const double quietBelow = QuietEnvelopeBound(detector, lineSlope);
    // The wide build has the registers and the width for both of the needle's steps and a shorter
    // recursion; the base build runs fewer instructions with the aim chosen first.
    const double meterCoefficient = s.meterCoefficient;
    auto follow = [meterCoefficient](SameWordLanes state, double target)
    {
        if constexpr (kWide)
            return VuFollowLanes(state, target, meterCoefficient);
        else
            return VuFollowLanesAimFirst(state, target, meterCoefficient);
    };

    // The frames go in groups: the logarithms of a group, then its exponentials. A value live across
    // a call goes to the stack, and on the needle, the longest recursion here, a round trip through
    // memory around each call would set the pace; so the needle and the block's deepest reduction
    // run between the passes of calls, from registers, each call waiting on none before it. They
    // run in half-groups: after a group's logarithms, the second half of the group before; after
    // its exponentials, its own first half. Short stretches of the needle's recursion run beside
    // the calls that follow them, where a long one would fill the processor's window of
    // instructions in flight and hold the calls back (six frames a group, in halves of three, ran
    // fastest of two to sixteen).
    constexpr int kGroup = 6;
    constexpr int kHalf = kGroup / 2;
    double reductions[kSliceFrames];
    SameWordLanes meter = BothLanes(mMeterState);
    // The block's deepest reduction, for readers that poll at their own rate.
    double deepest = mBlockDeepestReductionDb;
    bool offSeen = v.bypassOffSeen;
    auto logs = [&](int g, auto count)
    {
        for (int k = 0; k < count; ++k)
            reductions[g + k] = GainReductionDb(detector, v.envelope[g + k], quietBelow, lineSlope);
    };
    auto exps = [&](int g, auto count)
    {
        for (int k = 0; k < count; ++k)
            v.gain[g + k] = reductions[g + k] == 0. ? 1. : std::exp(reductions[g + k] * kDbToLn);
    };
    auto needle = [&](int g, auto count)
    {
        const double* gain = v.gain + g;
        const double* reduction = reductions + g;
        // Bypass is read here, once per frame, for the meter and later for the output alike. The
        // needle's target is the gain itself, or 0 where the frame read Bypass as off. Until a
        // frame does, the frames need no record of what they read.
        int k = 0;
        if (!offSeen)
        {
            for (; k < count; ++k)
            {
                deepest = reduction[k] < deepest ? reduction[k] : deepest;
                if (mBypass.Get() != 1) [[unlikely]]
                    break;
                meter = follow(meter, gain[k]);
            }
            if (k < count)
            {
                offSeen = true;
                std::fill(v.bypassOn, v.bypassOn + g + k, std::int64_t{-1});
                v.bypassOn[g + k] = 0;
                meter = follow(meter, 0.);
                ++k;
            }
        }
        for (; k < count; ++k)
        {
            deepest = reduction[k] < deepest ? reduction[k] : deepest;
            const bool on = mBypass.Get() == 1;
            v.bypassOn[g + k] = on ? -1 : 0;
            meter = follow(meter, on ? gain[k] : 0.);
        }
    };
    // Whole groups with their counts known when compiling, so that their loops unroll (counts known
    // only at run time cost about ten instructions a frame more); then the rest, in frame order.
    const std::integral_constant<int, kGroup> whole;
    const std::integral_constant<int, kHalf> half;
    const int end = from + (to - from) / kGroup * kGroup;
    for (int g = from; g < end; g += kGroup)
    {
        logs(g, whole);
        if (g > from)
            needle(g - kHalf, half);
        exps(g, whole);
        needle(g, half);
    }
    if (end > from)
        needle(end - kHalf, half);
    if (end < to)
    {
        logs(end, to - end);
        exps(end, to - end);
        needle(end, to - end);
    }
    v.bypassOffSeen = offSeen;
    mCompressor = detector;
    mBlockDeepestReductionDb = deepest;
    mMeterState = meter[0];
    mMeterValue = meter[0];
    // The last frame's reduction, as the gain computer keeps it.
    mGainReductionDb = detector.computedGrDb;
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

namespace
{

// Eight frames in the lanes of one AVX-512 register, for the wide build's passes that have no
// dependence from frame to frame; each lane exactly as one frame.
using Octet = double __attribute__((vector_size(64)));
using OctetMask = std::int64_t __attribute__((vector_size(64)));

DYX_WIDE [[gnu::always_inline]] inline Octet LoadOctet(const double* p)
{
    Octet v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

DYX_WIDE [[gnu::always_inline]] inline void StoreOctet(double* p, Octet v)
{
    std::memcpy(p, &v, sizeof v);
}

// Harmonics on eight frames: the same polynomial in the same order (the generic one cannot take an
// AVX-512 type outside an AVX-512 build).
DYX_WIDE [[gnu::always_inline]] inline Octet HarmonicsOctet(Octet x, double factor1, double factor2)
{
    const Octet q = x * x;
    const Octet c = q * x;
    const Octet r = ((c + q) * factor1) * factor2;
    return r + x;
}

// The mix and the output of eight frames, with Bypass as each frame read it for the meter (kAllOn:
// every frame read it as on); the same arithmetic as OutputPass below.
template <bool kAllOn> struct OctetOutput
{
    DYX_WIDE [[gnu::always_inline]] void Eight(int i, Octet wetL, Octet wetR, Octet dryL, Octet dryR) const
    {
        const Octet offsets = {offsetEven, offsetOdd, offsetEven, offsetOdd,
                               offsetEven, offsetOdd, offsetEven, offsetOdd};
        const Octet mixL = ((1 - mix) * dryL + mix * wetL) - offsets;
        const Octet mixR = ((1 - mix) * dryR + mix * wetR) - offsets;
        if constexpr (kAllOn)
        {
            StoreOctet(outL + i, mixL);
            StoreOctet(outR + i, mixR);
        }
        else
        {
            // Output: the chain's result, or the input itself for frames that read Bypass as off.
            const Octet inputL = LoadOctet(inL + i);
            const Octet inputR = LoadOctet(inR + i);
            OctetMask on;
            std::memcpy(&on, bypassOn + i, sizeof on);
            StoreOctet(outL + i, on != 0 ? mixL : inputL);
            StoreOctet(outR + i, on != 0 ? mixR : inputR);
        }
    }

    const double* inL;
    const double* inR;
    const std::int64_t* bypassOn;
    double* outL;
    double* outR;
    double mix;
    double offsetEven, offsetOdd;
};

// The base rate's gain stage with the second colouring, then the mix and the output, eight frames
// at a time from frame 0 on (the offsets alternate from frame 0, so every run of eight starts on an
// even frame); returns the frames done.
template <bool kAllOn>
DYX_WIDE int BaseRateOctets(const OctetOutput<kAllOn> out, const double* gain, const double* stageL,
                            const double* stageR, int n, double outputFactor, double h1, double h2)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const Octet g = LoadOctet(gain + i);
        out.Eight(i, outputFactor * HarmonicsOctet(LoadOctet(stageL + i) * g, h1, h2),
                  outputFactor * HarmonicsOctet(LoadOctet(stageR + i) * g, h1, h2), LoadOctet(out.inL + i),
                  LoadOctet(out.inR + i));
    }
    return i;
}

// The oversampled path's mix and output, eight frames at a time from frame 0 on; returns the
// frames done.
template <bool kAllOn>
DYX_WIDE int OversampledOctets(const OctetOutput<kAllOn> out, const double* wetL, const double* wetR,
                               const double* dryL, const double* dryR, int n, double outputFactor)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        out.Eight(i, outputFactor * LoadOctet(wetL + i), outputFactor * LoadOctet(wetR + i),
                  LoadOctet(dryL + i), LoadOctet(dryR + i));
    return i;
}

} // namespace

template <bool kWide>
void DYX::GainStageBaseRate(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // Gain stage, with the second colouring, then Output; the dry signal is the input itself, so
    // the mix and the output follow in the same pass.
    const double* inL = inputs[0] + start;
    const double* inR = inputs[1] + start;
    auto run = [&](auto pass, int i)
    {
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
    // The wide build takes eight frames at a time first, the rest as the base build does.
    const auto octets = [&]<bool kAllOn>()
    {
        if constexpr (kWide)
            return BaseRateOctets(OctetOutput<kAllOn>{inputs[0] + start, inputs[1] + start, v.bypassOn,
                                                      outputs[0] + start, outputs[1] + start, s.mix,
                                                      v.offsetEven, v.offsetOdd},
                                  v.gain, v.inL, v.inR, n, s.outputFactor, s.harmonics1, s.harmonics2);
        else
            return 0;
    };
    if (v.bypassOffSeen)
        run(OutputPass<false>(*this, inputs, outputs, start, s), octets.template operator()<false>());
    else
        run(OutputPass<true>(*this, inputs, outputs, start, s), octets.template operator()<true>());
}

template <bool kWide>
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

    // Output, then the mix and the output in one pass. The wide build takes eight frames at a time
    // first, the rest as the base build does.
    auto run = [&](auto pass, int i)
    {
        for (; i + 2 <= n; i += 2)
            pass.Pair2(i, s.outputFactor * LoadPair(v.wetL + i), s.outputFactor * LoadPair(v.wetR + i),
                       LoadPair(v.dryL + i), LoadPair(v.dryR + i));
        for (; i < n; ++i)
            pass.One(i, s.outputFactor * v.wetL[i], s.outputFactor * v.wetR[i], v.dryL[i], v.dryR[i]);
    };
    const auto octets = [&]<bool kAllOn>()
    {
        if constexpr (kWide)
            return OversampledOctets(OctetOutput<kAllOn>{inputs[0] + start, inputs[1] + start, v.bypassOn,
                                                         outputs[0] + start, outputs[1] + start, s.mix,
                                                         v.offsetEven, v.offsetOdd},
                                     v.wetL, v.wetR, v.dryL, v.dryR, n, s.outputFactor);
        else
            return 0;
    };
    if (v.bypassOffSeen)
        run(OutputPass<false>(*this, inputs, outputs, start, s), octets.template operator()<false>());
    else
        run(OutputPass<true>(*this, inputs, outputs, start, s), octets.template operator()<true>());
}

} // namespace dyx
