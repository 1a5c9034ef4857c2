#include "plugin/DYX.h"

#include "dsp/TransferCurves.h"

#include <cmath>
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

// The colouring polynomial x + (x³ + x²)·10^−0.75·10^−2.25; the two factors are applied one after
// the other (their product is not folded into 0.001, which would change the last bits).
inline double AddHarmonics(double x, double factor1, double factor2)
{
    const double q = x * x;
    const double c = q * x;
    const double r = ((c + q) * factor1) * factor2;
    return r + x;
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

    const double meterCoefficient = VuFollowCoefficient(fs);
    const double harmonics1 = std::pow(10., -0.75);
    const double harmonics2 = std::pow(10., -2.25);

    // The other parameters are taken once per block; Bypass is read again for every sample.
    const double outputFactor = mOutputFactor.Get();
    const double attackMs = mAttackMs.Get();
    const double releaseMs = mReleaseMs.Get();
    const double ratio = mRatio.Get();
    const double thresholdDb = -mInputDb.Get();
    const double mix = mMix.Get();
    const int interstage = mInterstage.Get();
    const bool oversampled = mOversampleFactor.Get() == 2;
    const bool externalSidechain = mSidechain.Get() == 1;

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
        const double scL = externalSidechain ? inputs[2][i] : sL;
        const double scR = externalSidechain ? inputs[3][i] : sR;

        // Side-chain sum
        const float sum = interstage == 1 ? static_cast<float>(InterstageShape(scR + scL))
                                          : static_cast<float>((scR + scL) * kMonoSumFactor);

        // Side-chain filters
        const double detectorIn = mScHighPeak.Process(mScMidPeak.Process(mScHighpass.Process(sum)));

        // Detector and gain computer
        const double envelope = mCompressor.DYXCOMP::Process(detectorIn);
        mGainReductionDb = mCompressor.ComputeGainReduction(envelope);

        // Parameter follow-up: acts from the next sample on.
        ApplyDetectorSettings(attackMs, releaseMs, ratio, thresholdDb);

        mCurrentGain = std::exp(mGainReductionDb * kDbToExponent);

        // Gain stage, with the second colouring
        double pL, pR, dryL, dryR;
        if (oversampled)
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
        const double wetL = outputFactor * pL;
        const double wetR = outputFactor * pR;

        // Mix
        const double mixL = (1 - mix) * dryL + mix * wetL;
        const double mixR = (1 - mix) * dryR + mix * wetR;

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
        mMeterValue = VuFollowStep(mMeterState, target, meterCoefficient);
    }

    RecoverFromNonFiniteState(oversampled);

    PublishMeter(mMeterValue);
    const int wanted = mOversampleLatency.Get() * mBypass.Get();
    if (wanted != GetLatency())
        ReportLatency(wanted);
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
