/*
 * Converts parameter values into the form the audio chain computes with and caches them.
 * OnParamChange does this for one index by reading the parameter's current value back, so
 * construction and the bypass switch refresh the cache by calling it.
 */
#include "plugin/DYX.h"

#include "plugin/DYXParameters.h"

#include <cmath>

namespace dyx
{

DYX::DYX(const InstanceInfo& info) : IPlugAAX(info, kDYXConfig)
{
    // Declaring comes first because the reset reads each value through GetParam. The virtual call
    // already reaches this class's OnParamChange, since the bases are complete.
    DeclareParameters();
    // The chain reads only cached values, so they must hold the defaults before any audio.
    OnParamReset(ParamSource::kReset);
}

bool DYX::IsSampleRateSupported(double sampleRate) const
{
    // A NaN rate fails the range comparisons and is refused.
    return IPlugAAX::IsSampleRateSupported(sampleRate) && sampleRate >= kMinSampleRate &&
           sampleRate <= kMaxSampleRate;
}

void DYX::DeclareParameters()
{
    DeclareDYXParameters(*this);
}

void DYX::SetBypassSwitchesChain(bool switches)
{
    // Stored before the refresh, which reads it to choose the cached value.
    mBypassSwitchesChain = switches;
    OnParamChange(kBypass);
}

void DYX::OnParamChange(int paramIdx)
{
    const IParam* param = GetParam(paramIdx);
    if (!param)
        return;
    const double v = param->GetValue();
    // Values are limited to their ranges, so the truncation always fits an int.
    const int n = static_cast<int>(v);

    switch (paramIdx)
    {
    case kInput:
        mInputDb.Set(v);
        break;
    case kOutput:
        // Decibels to linear amplitude: 0 dB gives 1, -20 dB gives 0.1.
        mOutputFactor.Set(std::pow(10., v / 20.));
        break;
    case kAttack:
        mAttackMs.Set(v);
        break;
    case kRelease:
        mReleaseMs.Set(v);
        break;
    case kRatio:
    {
        // The parameter holds a position in this table: 2 selects a ratio of 8.
        static constexpr double kRatios[] = {2., 4., 8., 12.};
        if (n >= 0 && n <= 3)
            mRatio.Set(kRatios[n]);
        break;
    }
    case kHighpass:
        mHighpassHz.Set(v);
        break;
    case kMix:
        mMix.Set(v / 100.);
        break;
    case kMidFreq:
        mMidFreqHz.Set(v);
        break;
    case kMidGain:
        mMidGainDb.Set(v);
        break;
    case kHighFreq:
        mHighFreqDb.Set(v);
        break;
    case kBypass:
        // A cached 1 keeps the chain running, so it is stored for either setting when Bypass must
        // not switch the chain.
        if (n == 0 || n == 1)
            mBypass.Set(mBypassSwitchesChain ? n : 1);
        break;
    case kInterstage:
        if (n == 0 || n == 1)
            mInterstage.Set(n);
        break;
    case kOversampling:
        if (n == 0 || n == 1)
        {
            // Off is cached as factor 0, not 1, and its latency is 0 too.
            mOversampleFactor.Set(n == 1 ? 2 : 0);
            mOversampleLatency.Set(n == 1 ? kOversamplingLatency : 0);
        }
        break;
    case kSidechain:
        if (n == 0 || n == 1)
            mSidechain.Set(n);
        break;
    default: // kMeter carries the meter reading only
        break;
    }
}

} // namespace dyx
