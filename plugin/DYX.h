#pragma once

#include "host/RelaxedAtomic.h"
#include "host/aax/IPlugAAX.h"
#include "plugin/DYXConfig.h"

namespace dyx
{

class DYX final : public IPlugAAX
{
public:
    explicit DYX(const InstanceInfo& info = {});

    using IPluginBase::OnParamChange;
    void OnParamChange(int paramIdx) override;
    void RenderBlock(sample** inputs, sample** outputs, int nFrames) override;

    // Stored state
    bool SaveState(ChunkBuffer& chunk) const override;
    int LoadState(const ChunkBuffer& chunk, int startPos) override;


    // Cached parameter values as the chain reads them.
    double CachedInputDb() const { return mInputDb.Get(); }
    double CachedOutputFactor() const { return mOutputFactor.Get(); }
    double CachedAttackMs() const { return mAttackMs.Get(); }
    double CachedReleaseMs() const { return mReleaseMs.Get(); }
    double CachedRatio() const { return mRatio.Get(); }
    double CachedHighpassHz() const { return mHighpassHz.Get(); }
    double CachedMix() const { return mMix.Get(); }
    double CachedMidFreqHz() const { return mMidFreqHz.Get(); }
    double CachedMidGainDb() const { return mMidGainDb.Get(); }
    double CachedHighFreqDb() const { return mHighFreqDb.Get(); }
    int CachedBypass() const { return mBypass.Get(); }
    int CachedInterstage() const { return mInterstage.Get(); }
    int CachedOversampleFactor() const { return mOversampleFactor.Get(); }
    int CachedSidechain() const { return mSidechain.Get(); }
    int CachedOversampleLatency() const { return mOversampleLatency.Get(); }

private:
    void DeclareParameters();

    // Cached parameter values, written by OnParamChange on a host thread, read by the chain.
    RelaxedAtomic<double> mInputDb;
    RelaxedAtomic<double> mOutputFactor;
    RelaxedAtomic<double> mAttackMs;
    RelaxedAtomic<double> mReleaseMs;
    RelaxedAtomic<double> mRatio;
    RelaxedAtomic<double> mHighpassHz;
    RelaxedAtomic<double> mMix;
    RelaxedAtomic<double> mMidFreqHz;
    RelaxedAtomic<double> mMidGainDb;
    RelaxedAtomic<double> mHighFreqDb;
    RelaxedAtomic<int> mBypass;
    RelaxedAtomic<int> mInterstage;
    RelaxedAtomic<int> mOversampleFactor;
    RelaxedAtomic<int> mSidechain;
    RelaxedAtomic<int> mOversampleLatency;
};

} // namespace dyx
