#include "plugin/DYX.h"

#include "dsp/HalfbandDots.h"
#include "dsp/TransferCurves.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace dyx
{

namespace
{

constexpr double kScHighpassOffsetHz = 80.;
constexpr double kScHighpassQ = 0.707;
constexpr double kInBandpassHz = 5000.;
constexpr double kInBandpassQ = 0.001;
constexpr double kPeakQ = 0.407;
constexpr double kHighPeakHz = 10000.;
constexpr double kMonoSumFactor = 0.5;
constexpr double kDbToExponent = 0.1151292546497;
constexpr double kKneeFraction = 0.2;
constexpr int kDryDelayLength = 64;
constexpr double kOversamplingGain = 2.;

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

bool SameCoefficients(const Biquad& a, const Biquad& b)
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
// it. NaN bounds (and envelopes) never compare below, and then the full computation runs.
double QuietEnvelopeBound(const compressor& c)
{
    const double lowestReducingDb = c.kneeWidthDb > 0. ? std::min(c.kneeLowDb, c.thresholdDb) : c.thresholdDb;
    return std::exp((lowestReducingDb - 1.) * kDbToExponent);
}

// The gain computer, with quiet envelopes answered without the logarithm. For them the full
// computation would refresh the slope, find the level outside the knee and below the threshold,
// and clamp a positive reduction to 0 (which needs a positive slope); the shortcut leaves the
// compressor's fields exactly as that would.
double GainReductionDb(compressor& c, double envelope, double quietBelow, double lineSlope)
{
    if (std::fabs(envelope) < quietBelow && lineSlope > 0.)
    {
        c.slope = lineSlope;
        c.computedGrDb = 0.;
        return 0.;
    }
    return c.ComputeGainReduction(envelope, lineSlope);
}

// Limits of the words the audio path keeps from block to block, far above anything a signal
// reaching the input at +60 dBFS (1000) leaves there, and low enough that a state within them
// cannot push the next block's output past the single-precision range (the colouring is cubic and
// applied twice, Output adds up to 30 dB). A word beyond its limit can only come from garbage (a
// sample of 1e30, FLT_MAX) and would otherwise ring out for seconds; NaN is beyond every limit.
// - the input band-pass states: the stage's output is of their size, and a 1e5 there gives at most
//   1e12 after the first colouring, about 3e34 at the output;
// - the upsamplers' lines hold the coloured input, at most 1e12 from a band-pass within its limit;
//   their gain is below 1.9, so the second colouring and the factor 2 give at most 1.4e34;
// - the downsamplers' lines then stay below 1e35, which Output and the filter's gain keep below
//   6e36.
constexpr double kInputStageLimit = 1e5;
constexpr double kUpsamplerLimit = 1e12;
constexpr double kDownsamplerLimit = 1e35;

bool IsWithin(const Biquad& filter, double limit)
{
    return std::fabs(filter.z1) <= limit && std::fabs(filter.z2) <= limit;
}

// True when the filter had to be cleared.
bool ClearUnlessWithin(Biquad& filter, double limit)
{
    if (IsWithin(filter, limit))
        return false;
    filter.z1 = 0.;
    filter.z2 = 0.;
    return true;
}

bool ClearUnlessWithin(HalfbandFir& filter, double limit)
{
    if (filter.IsWithin(limit))
        return false;
    filter.Clear();
    return true;
}

} // namespace

void DYX::ResetProcessing()
{
    const double fs = GetSampleRate();
    mCompressor.Init(0, 10., 100., 0., fs);
    mCompressor.limit = 0;
    mCompressor.knee = 10.;
    mCompressor.ratio = 10.;
    mCompressor.kneeWidthDb = -0.;
    mCompressor.computedGrDb = 0.;
    mCompressor.thresholdDb = 0.;
    mCompressor.kneeLowDb = 0.;
    mCompressor.kneeHighDb = 0.;
    mCompressor.slope = 0.9;
    mAppliedAttackMs = std::numeric_limits<double>::quiet_NaN();
    mAppliedReleaseMs = std::numeric_limits<double>::quiet_NaN();

    mUpsamplerL.Clear();
    mDownsamplerL.Clear();
    mUpsamplerR.Clear();
    mDownsamplerR.Clear();

    mDryDelayL.Rewind();
    mDryDelayR.Rewind();
}

void DYX::ForgetProcessingHistory()
{
    mCurrentGain = 1.;
    mMeterValue = 0.;
    mMeterState = 1.;
    mGainReductionDb = 0.;
    mCompressor = compressor{};
    for (Biquad* filter : {&mScHighpass, &mInBandpassL, &mInBandpassR, &mScMidPeak, &mScHighPeak})
        *filter = Biquad{};
    // Clear keeps each filter's offset sign; a new filter starts from the constructed one.
    for (HalfbandFir* filter : {&mUpsamplerL, &mDownsamplerL, &mUpsamplerR, &mDownsamplerR})
        *filter = HalfbandFir{};
    mDryDelayL.Clear();
    mDryDelayR.Clear();
    mAntiDenormalOffset = 1e-15;
    mSidechainForBlock = -1;
    mMeterReading.Set(0.);
    mPublishedGainReductionDb.Set(0.);
    mStateRecoveries.Set(0);
    // A new instance reports no latency until a block runs oversampled; this also empties the
    // host-bypass delay.
    if (GetLatency() != 0)
        ReportLatency(0);
    ResetProcessing();
}

double DYX::MeterReadingForEditor() const
{
    const double reading = mMeterReading.Get();
    if (!(reading > 0.))
        return 0.;
    return reading > 1. ? 1. : reading;
}

void DYX::PublishMeter(double reading)
{
    mMeterReading.Set(reading);
    mPublishedGainReductionDb.Set(mGainReductionDb);
}

void DYX::PassThroughBlock(sample** inputs, sample** outputs, int nFrames)
{
    const int nChannels = ConnectedChannelCount(ChannelDirection::Output);
    for (int i = 0; i < nFrames; ++i)
        for (int c = 0; c < nChannels; ++c)
            outputs[c][i] = inputs[c][i];
    if (GetLatency() != 0)
        ReportLatency(0);
    PublishMeter(0.);
}

void DYX::ApplyDetectorSettings(double attackMs, double releaseMs, double ratio, double thresholdDb)
{
    if (attackMs != mAppliedAttackMs)
    {
        mCompressor.SetAttack(attackMs);
        mAppliedAttackMs = attackMs;
    }
    if (releaseMs != mAppliedReleaseMs)
    {
        mCompressor.SetRelease(releaseMs);
        mAppliedReleaseMs = releaseMs;
    }
    mCompressor.SetHold(0.);
    mCompressor.SetRatio(ratio);
    mCompressor.SetThreshold(thresholdDb);
    mCompressor.SetKnee(kKneeFraction);
}

std::uint32_t DYX::UnreadInputSlots()
{
    mSidechainForBlock = mSidechain.Get();
    if (mSidechainForBlock == 1)
        return 0;
    // Every slot after the main inputs carries the side-chain.
    return ~((std::uint32_t{1} << SidechainSlot()) - 1);
}

void DYX::RenderBlock(sample** inputs, sample** outputs, int nFrames)
{
    // Sidechain as the block entry read it when it left the side-chain unconverted, else now.
    const int sidechain = mSidechainForBlock >= 0 ? mSidechainForBlock : mSidechain.Get();
    mSidechainForBlock = -1;
    const double fs = GetSampleRate();

    // Filter settings, once per block; the filters keep their state.
    mScHighpass.SetBiquad(kBiquadHighpass, (mHighpassHz.Get() + kScHighpassOffsetHz) / fs, kScHighpassQ, 0.);
    mInBandpassL.SetBiquad(kBiquadBandpass, kInBandpassHz / fs, kInBandpassQ, 0.);
    mInBandpassR.SetBiquad(kBiquadBandpass, kInBandpassHz / fs, kInBandpassQ, 0.);
    mScMidPeak.SetBiquad(kBiquadPeak, mMidFreqHz.Get() / fs, kPeakQ, mMidGainDb.Get());
    mScHighPeak.SetBiquad(kBiquadPeak, kHighPeakHz / fs, kPeakQ, -mHighFreqDb.Get());

    if (mBypass.Get() == 0)
    {
        PassThroughBlock(inputs, outputs, nFrames);
        return;
    }

    // The other parameters are taken once per block; Bypass is read again for every sample.
    BlockSettings s;
    s.meterCoefficient = VuFollowCoefficient(fs);
    s.harmonics1 = std::pow(10., -0.75);
    s.harmonics2 = std::pow(10., -2.25);
    s.outputFactor = mOutputFactor.Get();
    s.attackMs = mAttackMs.Get();
    s.releaseMs = mReleaseMs.Get();
    s.ratio = mRatio.Get();
    s.thresholdDb = -mInputDb.Get();
    s.mix = mMix.Get();
    s.interstage = mInterstage.Get();
    s.oversampled = mOversampleFactor.Get() == 2;
    s.externalSidechain = sidechain == 1;
    const bool oversampled = s.oversampled;

    if (mChainPath == ChainPath::kPlain)
    {
        RenderSamples(inputs, outputs, nFrames, s);
    }
    else
    {
        for (int start = 0; start < nFrames; start += kSliceFrames)
            RenderSlice(inputs, outputs, start, std::min(kSliceFrames, nFrames - start), s);
    }

    RecoverFromNonFiniteState(oversampled);

    PublishMeter(mMeterValue);
    const int wanted = mOversampleLatency.Get() * mBypass.Get();
    if (wanted != GetLatency())
        ReportLatency(wanted);
}

void DYX::RenderSamples(sample** inputs, sample** outputs, int nFrames, const BlockSettings& s)
{
    const double harmonics1 = s.harmonics1;
    const double harmonics2 = s.harmonics2;
    for (int i = 0; i < nFrames; ++i)
    {
        // The offset flips sign before use, so it sits at the Nyquist frequency and the filters
        // never see exact zeros (which would let their states decay into denormals).
        mAntiDenormalOffset = -mAntiDenormalOffset;
        const double g = mAntiDenormalOffset;

        // Input stage: every filter boundary is single precision.
        const double sL = AddHarmonics(mInBandpassL.Process(static_cast<float>(inputs[0][i] + g)), harmonics1,
                                       harmonics2);
        const double sR = AddHarmonics(mInBandpassR.Process(static_cast<float>(inputs[1][i] + g)), harmonics1,
                                       harmonics2);

        // Side-chain source
        const double scL = s.externalSidechain ? inputs[2][i] : sL;
        const double scR = s.externalSidechain ? inputs[3][i] : sR;

        // Side-chain sum
        const float sum = s.interstage == 1 ? static_cast<float>(InterstageShape(scR + scL))
                                            : static_cast<float>((scR + scL) * kMonoSumFactor);

        // Side-chain filters
        const double detectorIn = mScHighPeak.Process(mScMidPeak.Process(mScHighpass.Process(sum)));

        // Detector and gain computer
        const double envelope = mCompressor.DYXCOMP::Process(detectorIn);
        mGainReductionDb = mCompressor.ComputeGainReduction(envelope);

        // Parameter follow-up: acts from the next sample on.
        ApplyDetectorSettings(s.attackMs, s.releaseMs, s.ratio, s.thresholdDb);

        mCurrentGain = std::exp(mGainReductionDb * kDbToExponent);

        // Gain stage, with the second colouring
        double pL, pR, dryL, dryR;
        if (s.oversampled)
        {
            // Zero-stuffed 2x: the factor 2 restores the level the stuffing halves; the second
            // sub-sample's output is dropped (decimation).
            pL = mDownsamplerL.Process(
                AddHarmonics(mUpsamplerL.Process(sL) * mCurrentGain, harmonics1, harmonics2) * kOversamplingGain);
            pR = mDownsamplerR.Process(
                AddHarmonics(mUpsamplerR.Process(sR) * mCurrentGain, harmonics1, harmonics2) * kOversamplingGain);
            mDownsamplerL.Process(
                AddHarmonics(mUpsamplerL.Process(0.) * mCurrentGain, harmonics1, harmonics2) * kOversamplingGain);
            mDownsamplerR.Process(
                AddHarmonics(mUpsamplerR.Process(0.) * mCurrentGain, harmonics1, harmonics2) * kOversamplingGain);
            dryL = mDryDelayL.Process(inputs[0][i], kDryDelayLength);
            dryR = mDryDelayR.Process(inputs[1][i], kDryDelayLength);
        }
        else
        {
            pL = AddHarmonics(sL * mCurrentGain, harmonics1, harmonics2);
            pR = AddHarmonics(sR * mCurrentGain, harmonics1, harmonics2);
            dryL = inputs[0][i];
            dryR = inputs[1][i];
        }
        const double wetL = s.outputFactor * pL;
        const double wetR = s.outputFactor * pR;

        // Mix
        const double mixL = (1 - s.mix) * dryL + s.mix * wetL;
        const double mixR = (1 - s.mix) * dryR + s.mix * wetR;

        // Output
        const int bypass = mBypass.Get();
        if (bypass == 1)
        {
            outputs[0][i] = mixL - g;
            outputs[1][i] = mixR - g;
        }
        else
        {
            outputs[0][i] = inputs[0][i];
            outputs[1][i] = inputs[1][i];
        }

        // Meter
        // The needle's target is the gain itself (the same expression as mCurrentGain, so reused).
        const double target = bypass == 1 ? mCurrentGain : 0.;
        mMeterValue = VuFollowStep(mMeterState, target, s.meterCoefficient);
    }
}

// Each stage's two builds; the bodies follow.
#define DYX_WIDE [[gnu::target("avx512f,avx512vl,avx512bw,avx512dq")]]

template <> void DYX::RunInputStage<false>(const double* inL, const double* inR, int n, const BlockSettings& s)
{
    InputStage(inL, inR, n, s);
}
template <> DYX_WIDE void DYX::RunInputStage<true>(const double* inL, const double* inR, int n, const BlockSettings& s)
{
    InputStage(inL, inR, n, s);
}
template <> void DYX::RunSidechainSum<false>(sample** inputs, int start, int n, const BlockSettings& s)
{
    SidechainSum(inputs, start, n, s);
}
template <> DYX_WIDE void DYX::RunSidechainSum<true>(sample** inputs, int start, int n, const BlockSettings& s)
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
void DYX::RunGainStageBaseRate<false>(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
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
void DYX::RunGainStageOversampled<false>(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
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

template <bool kWide> void DYX::RunSlice(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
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
            envelope = DYXCOMP::SmoothWithoutHold(envelope, DYXCOMP::DetectorLevel(v.envelope[i]), attack, release);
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
    for (int i = from; i < to; ++i)
    {
        const double gain = v.gainReductionDb[i] == 0. ? 1. : std::exp(v.gainReductionDb[i] * kDbToExponent);
        v.gain[i] = gain;
        const bool on = mBypass.Get() == 1;
        v.bypassOn[i] = on ? -1 : 0;
        // The needle's target is the gain itself.
        meter = VuFollowLanes(meter, on ? gain : 0., s.meterCoefficient);
    }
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
            v.inL[i] = AddHarmonics(mInBandpassL.Process(static_cast<float>(inL[i] + g)), s.harmonics1, s.harmonics2);
            v.inR[i] = AddHarmonics(mInBandpassR.Process(static_cast<float>(inR[i] + g)), s.harmonics1, s.harmonics2);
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
        const Pair wetL = s.outputFactor * AddHarmonics(LoadPair(v.inL + i) * gain, s.harmonics1, s.harmonics2);
        const Pair wetR = s.outputFactor * AddHarmonics(LoadPair(v.inR + i) * gain, s.harmonics1, s.harmonics2);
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
            v.upFirst[i] = AddHarmonics(v.upFirst[i] * v.gain[i], s.harmonics1, s.harmonics2) * kOversamplingGain;
            v.upSecond[i] = AddHarmonics(v.upSecond[i] * v.gain[i], s.harmonics1, s.harmonics2) * kOversamplingGain;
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
        pass.Pair2(i, s.outputFactor * LoadPair(v.wetL + i), s.outputFactor * LoadPair(v.wetR + i), LoadPair(v.dryL + i),
                   LoadPair(v.dryR + i));
    for (; i < n; ++i)
        pass.One(i, s.outputFactor * v.wetL[i], s.outputFactor * v.wetR[i], v.dryL[i], v.dryR[i]);
}

void DYX::RecoverFromNonFiniteState(bool oversampled)
{
    // A NaN, an infinity or an outsized value from the host would otherwise stay in the recursive
    // filters for a long time (for ever, for NaN); checking once per block keeps a sane signal
    // bit-exact and costs nothing per sample. The side-chain only drives the detector, whose curve
    // holds any level within its range, so there only words that are not numbers must go.
    constexpr double kAnyFinite = std::numeric_limits<double>::max();
    bool cleared = false;
    cleared |= ClearUnlessWithin(mScHighpass, kAnyFinite);
    cleared |= ClearUnlessWithin(mInBandpassL, kInputStageLimit);
    cleared |= ClearUnlessWithin(mInBandpassR, kInputStageLimit);
    cleared |= ClearUnlessWithin(mScMidPeak, kAnyFinite);
    cleared |= ClearUnlessWithin(mScHighPeak, kAnyFinite);
    // The oversampling filters and dry delays change only in blocks that ran them, and every such
    // block ended with this check.
    if (oversampled)
    {
        cleared |= ClearUnlessWithin(mUpsamplerL, kUpsamplerLimit);
        cleared |= ClearUnlessWithin(mDownsamplerL, kDownsamplerLimit);
        cleared |= ClearUnlessWithin(mUpsamplerR, kUpsamplerLimit);
        cleared |= ClearUnlessWithin(mDownsamplerR, kDownsamplerLimit);
        // The dry path only delays the input, so it can hold nothing larger than what came in.
        cleared |= mDryDelayL.ClearIfNotFinite(kDryDelayLength);
        cleared |= mDryDelayR.ClearIfNotFinite(kDryDelayLength);
    }
    // The detector's level is read through a curve of bounded range and the needle follows a gain
    // of 0..1, so neither can hold a finite value that later overflows.
    if (!std::isfinite(mCompressor.envelope))
    {
        mCompressor.envelope = 0.;
        cleared = true;
    }
    if (!std::isfinite(mMeterState))
    {
        mMeterState = 1.;
        cleared = true;
    }
    if (cleared)
        mStateRecoveries.Set(mStateRecoveries.Get() + 1);
}

} // namespace dyx
