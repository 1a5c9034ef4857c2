// The block entry: the filters' settings and the parameters once per block, the choice of path, and
// what a block hands on (the meter reading, the latency).

#include "plugin/ChainShared.h"
#include "plugin/DYX.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dyx
{

using namespace chain;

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
    mPublishedDeepestReductionDb.Set(mBlockDeepestReductionDb);
}

void DYX::PassThroughBlock(sample** inputs, sample** outputs, int nFrames)
{
    const int nChannels = ConnectedChannelCount(ChannelDirection::Output);
    for (int i = 0; i < nFrames; ++i)
        for (int c = 0; c < nChannels; ++c)
            outputs[c][i] = inputs[c][i];
    if (GetLatency() != 0)
        ReportLatency(0);
    mBlockDeepestReductionDb = 0.;
    PublishMeter(0.);
}

void DYX::ApplyDetectorSettings(double attackMs, double releaseMs, double ratio, double thresholdDb)
{
    ApplyDetectorTimes(attackMs, releaseMs);
    ApplyGainComputerSettings(ratio, thresholdDb);
}

void DYX::ApplyDetectorTimes(double attackMs, double releaseMs)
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
}

void DYX::ApplyGainComputerSettings(double ratio, double thresholdDb)
{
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

    mBlockDeepestReductionDb = 0.;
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

} // namespace dyx
