#include "plugin/DYX.h"

#include "dsp/TransferCurves.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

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

// The colouring polynomial x + (x³ + x²)·10^−0.75·10^−2.25; the two factors are applied one after
// the other (their product is not folded into 0.001, which would change the last bits).
inline double AddHarmonics(double x, double factor1, double factor2)
{
    const double q = x * x;
    const double c = q * x;
    const double r = ((c + q) * factor1) * factor2;
    return r + x;
}

// Output: the chain's result, or the input itself for samples that read Bypass as off.
inline void WriteOutput(sample** inputs, sample** outputs, int f, bool chainOn, double left, double right)
{
    if (chainOn)
    {
        outputs[0][f] = left;
        outputs[1][f] = right;
    }
    else
    {
        outputs[0][f] = inputs[0][f];
        outputs[1][f] = inputs[1][f];
    }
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
double GainReductionDb(compressor& c, double envelope, double quietBelow)
{
    if (std::fabs(envelope) < quietBelow)
    {
        const double slope = c.limit != 0 ? 1.0 : 1.0 - 1.0 / c.ratio;
        if (slope > 0.)
        {
            c.slope = slope;
            c.computedGrDb = 0.;
            return 0.;
        }
    }
    return c.ComputeGainReduction(envelope);
}

void ClearIfNotFinite(Biquad& filter)
{
    if (!std::isfinite(filter.z1) || !std::isfinite(filter.z2))
    {
        filter.z1 = 0.;
        filter.z2 = 0.;
    }
}

void ClearIfNotFinite(HalfbandFir& filter)
{
    if (!filter.IsFinite())
        filter.Clear();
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

void DYX::RenderBlock(sample** inputs, sample** outputs, int nFrames)
{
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
    s.externalSidechain = mSidechain.Get() == 1;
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

void DYX::RenderSlice(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    RunSequentialStages(inputs, start, n, s);
    if (s.oversampled)
        RunGainStageOversampled(inputs, outputs, start, n, s);
    else
        RunGainStageBaseRate(inputs, outputs, start, n, s);
}

void DYX::RunSequentialStages(sample** inputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    RunInputStage(inputs[0] + start, inputs[1] + start, n, s);

    const double* sideL = s.externalSidechain ? inputs[2] + start : v.inL;
    const double* sideR = s.externalSidechain ? inputs[3] + start : v.inR;
    double quietBelow = QuietEnvelopeBound(mCompressor);
    for (int i = 0; i < n; ++i)
    {
        // Side-chain source: the input stage's outputs or the side-chain inputs (no offset added).
        const double scL = sideL[i];
        const double scR = sideR[i];

        // Side-chain sum
        const float sum = s.interstage == 1 ? static_cast<float>(InterstageShape(scR + scL))
                                            : static_cast<float>((scR + scL) * kMonoSumFactor);

        // Side-chain filters
        const double detectorIn = mScHighPeak.Process(mScMidPeak.Process(mScHighpass.Process(sum)));

        // Detector and gain computer
        const double envelope = mCompressor.DYXCOMP::Process(detectorIn);
        mGainReductionDb = GainReductionDb(mCompressor, envelope, quietBelow);

        // Parameter follow-up: acts from the next sample on. The settings hold for the whole block,
        // so after the block's first sample every further call would change nothing.
        if (i == 0)
        {
            ApplyDetectorSettings(s.attackMs, s.releaseMs, s.ratio, s.thresholdDb);
            quietBelow = QuietEnvelopeBound(mCompressor);
        }

        // No reduction is a gain of exactly 1 (e^0), without the exponential.
        mCurrentGain = mGainReductionDb == 0. ? 1. : std::exp(mGainReductionDb * kDbToExponent);
        v.gain[i] = mCurrentGain;

        // Meter: Bypass is read once per sample, for the meter and the output alike.
        const bool chainOn = mBypass.Get() == 1;
        v.chainOn[i] = chainOn ? 1 : 0;
        mMeterValue = VuFollowStep(mMeterState, chainOn ? mCurrentGain : 0., s.meterCoefficient);
    }
}

void DYX::RunInputStage(const double* inL, const double* inR, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    for (int i = 0; i < n; ++i)
    {
        // The offset flips sign before use, so it sits at the Nyquist frequency and the filters
        // never see exact zeros (which would let their states decay into denormals).
        mAntiDenormalOffset = -mAntiDenormalOffset;
        v.offset[i] = mAntiDenormalOffset;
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
    using Pair = double __attribute__((vector_size(16)));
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
        // AddHarmonics in both lanes
        const Pair q = b * b;
        const Pair c = q * b;
        const Pair r = ((c + q) * s.harmonics1) * s.harmonics2;
        const Pair sOut = r + b;
        v.inL[i] = sOut[0];
        v.inR[i] = sOut[1];
    }
    mInBandpassL.z1 = z1[0];
    mInBandpassR.z1 = z1[1];
    mInBandpassL.z2 = z2[0];
    mInBandpassR.z2 = z2[1];
}

void DYX::RunGainStageBaseRate(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // Gain stage, with the second colouring
    for (int i = 0; i < n; ++i)
    {
        v.wetL[i] = s.outputFactor * AddHarmonics(v.inL[i] * v.gain[i], s.harmonics1, s.harmonics2);
        v.wetR[i] = s.outputFactor * AddHarmonics(v.inR[i] * v.gain[i], s.harmonics1, s.harmonics2);
    }
    // Mix and output; each sample reads its inputs before writing its outputs, as in-place hosts need.
    for (int i = 0; i < n; ++i)
    {
        const int f = start + i;
        const double dryL = inputs[0][f];
        const double dryR = inputs[1][f];
        const double mixL = (1 - s.mix) * dryL + s.mix * v.wetL[i];
        const double mixR = (1 - s.mix) * dryR + s.mix * v.wetR[i];
        WriteOutput(inputs, outputs, f, v.chainOn[i], mixL - v.offset[i], mixR - v.offset[i]);
    }
}

void DYX::RunGainStageOversampled(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s)
{
    SliceValues& v = *mSlice;
    // Zero-stuffed 2x: the factor 2 restores the level the stuffing halves; of each pair of
    // sub-samples only the first comes out of the down-sampler (decimation).
    auto gainStage = [&](HalfbandFir& up, HalfbandFir& down, const double* in, double* wet)
    {
        up.Interpolate(in, v.upFirst, v.upSecond, n);
        for (int i = 0; i < n; ++i)
        {
            v.upFirst[i] = AddHarmonics(v.upFirst[i] * v.gain[i], s.harmonics1, s.harmonics2) * kOversamplingGain;
            v.upSecond[i] =
                AddHarmonics(v.upSecond[i] * v.gain[i], s.harmonics1, s.harmonics2) * kOversamplingGain;
        }
        down.Decimate(v.upFirst, v.upSecond, wet, n);
        for (int i = 0; i < n; ++i)
            wet[i] = s.outputFactor * wet[i];
    };
    gainStage(mUpsamplerL, mDownsamplerL, v.inL, v.wetL);
    gainStage(mUpsamplerR, mDownsamplerR, v.inR, v.wetR);

    for (int i = 0; i < n; ++i)
    {
        const int f = start + i;
        const double dryL = mDryDelayL.Process(inputs[0][f], kDryDelayLength);
        const double dryR = mDryDelayR.Process(inputs[1][f], kDryDelayLength);
        const double mixL = (1 - s.mix) * dryL + s.mix * v.wetL[i];
        const double mixR = (1 - s.mix) * dryR + s.mix * v.wetR[i];
        WriteOutput(inputs, outputs, f, v.chainOn[i], mixL - v.offset[i], mixR - v.offset[i]);
    }
}

void DYX::RecoverFromNonFiniteState(bool oversampled)
{
    // A NaN or infinity from the host would otherwise stay in the recursive filters for ever;
    // checking once per block keeps finite input bit-exact and costs nothing per sample.
    ClearIfNotFinite(mScHighpass);
    ClearIfNotFinite(mInBandpassL);
    ClearIfNotFinite(mInBandpassR);
    ClearIfNotFinite(mScMidPeak);
    ClearIfNotFinite(mScHighPeak);
    // The oversampling filters and dry delays change only in blocks that ran them, and every such
    // block ended with this check.
    if (oversampled)
    {
        ClearIfNotFinite(mUpsamplerL);
        ClearIfNotFinite(mDownsamplerL);
        ClearIfNotFinite(mUpsamplerR);
        ClearIfNotFinite(mDownsamplerR);
        mDryDelayL.ClearIfNotFinite(kDryDelayLength);
        mDryDelayR.ClearIfNotFinite(kDryDelayLength);
    }
    if (!std::isfinite(mCompressor.envelope))
        mCompressor.envelope = 0.;
    if (!std::isfinite(mMeterState))
        mMeterState = 1.;
}

} // namespace dyx
