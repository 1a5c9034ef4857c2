#include "plugin/DYX.h"

#include <cmath>

namespace dyx
{

DYX::DYX(const InstanceInfo& info) : IPlugAAX(info, kDYXConfig)
{
    DeclareParameters();
    // The chain reads only cached values, so they must hold the defaults before any audio.
    OnParamReset(ParamSource::kReset);
}

bool DYX::IsSampleRateSupported(double sampleRate) const
{
    return IPlugAAX::IsSampleRateSupported(sampleRate) && sampleRate >= kMinSampleRate;
}

void DYX::DeclareParameters()
{
    GetParam(kInput)->DefineFloat("Input", 0., 0., 60., 1., "dB");
    GetParam(kOutput)->DefineFloat("Output", 0., -30., 30., 1., "dB");
    GetParam(kAttack)->DefineFloat("Attack", 0.5, 0.1, 2., 0.01, "ms", kParamNoFlags, "", ShapePowCurve(2.));
    GetParam(kRelease)->DefineFloat("Release", 100., 27., 572., 1., "ms", kParamNoFlags, "", ShapePowCurve(2.));
    GetParam(kRatio)->DefineInt("Ratio", 0, 0, 3);
    GetParam(kRatio)->AddDisplayText(0., "2:1");
    GetParam(kRatio)->AddDisplayText(1., "4:1");
    GetParam(kRatio)->AddDisplayText(2., "8:1");
    GetParam(kRatio)->AddDisplayText(3., "12:1");
    GetParam(kHighpass)->DefineFloat("Highpass Filter", 20., 20., 500., 1., "Hz");
    GetParam(kMix)->DefineFloat("Mix", 100., 0., 100., 1., "%");
    GetParam(kMidFreq)->DefineFloat("Mid Freq", 500., 500., 10000., 1., "Hz");
    GetParam(kMidGain)->DefineFloat("Mid Gain", 0., -6., 6., 0.1, "dB");
    GetParam(kHighFreq)->DefineFloat("High Frequency", 0., -10., 0., 0.1, "dB");
    GetParam(kBypass)->DefineInt("Bypass", 1, 0, 1);
    GetParam(kInterstage)->DefineInt("Interstage", 0, 0, 1);
    GetParam(kOversampling)->DefineInt("Oversampling", 0, 0, 1);
    GetParam(kOversampling)->AddDisplayText(0., "Oversampling Off");
    GetParam(kOversampling)->AddDisplayText(1., "Oversampling On");
    GetParam(kSidechain)->DefineInt("Sidechain", 0, 0, 1);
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
        if (n == 0 || n == 1)
            mBypass.Set(n);
        break;
    case kInterstage:
        if (n == 0 || n == 1)
            mInterstage.Set(n);
        break;
    case kOversampling:
        if (n == 0 || n == 1)
        {
            mOversampleFactor.Set(n == 1 ? 2 : 0);
            mOversampleLatency.Set(n == 1 ? 64 : 0);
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
