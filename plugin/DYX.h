#pragma once

#include "dsp/Biquad.h"
#include "dsp/Compressor.h"
#include "dsp/HalfbandFir.h"
#include "framework/RelaxedAtomic.h"
#include "framework/aax/IPlugAAX.h"
#include "plugin/DYXConfig.h"
#include "plugin/DryDelay.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace dyx
{

class DYX final : public IPlugAAX
{
public:
    // The sample rates DYX runs at (why in DYXConfig.h).
    static constexpr double kMinSampleRate = kDYXMinSampleRate;
    static constexpr double kMaxSampleRate = kDYXMaxSampleRate;

    explicit DYX(const InstanceInfo& info = {});

    bool IsSampleRateSupported(double sampleRate) const override;

    using IPluginBase::OnParamChange;
    void OnParamChange(int paramIdx) override;
    void RenderBlock(sample** inputs, sample** outputs, int nFrames) override;
    void ResetProcessing() override;
    // Everything the instance's past left behind goes back to how construction left it (filter
    // memories, the gain and its reduction, the needle, the dry delay lines, the half-band filters
    // and their offsets, the anti-denormal offset, the recovery count, the latency), then
    // ResetProcessing. What follows renders bit for bit as a fresh instance at this rate would: the
    // reset a host's re-activation asks for. ResetProcessing alone keeps that state by design.
    // Never during a block; it allocates nothing.
    void ForgetProcessingHistory() override;
    // The side-chain slots while Sidechain is off: the chain never reads them then.
    std::uint32_t UnreadInputSlots() override;

    // The latest needle reading published by the audio thread, as the editor's needle takes it:
    // clamped to 0..1 (the follower may briefly overshoot 1).
    double MeterReadingForEditor() const override;
    // The raw reading: the smoothed linear gain, or 0 in pass-through.
    double MeterReading() const override { return mMeterReading.Get(); }
    // The gain reduction of the last processed sample, in dB (0 or negative).
    double LastGainReductionDb() const override { return mPublishedGainReductionDb.Get(); }
    // The deepest reduction of any sample of the last block, in dB (0 or negative; 0 in pass-through).
    double BlockDeepestGainReductionDb() const override { return mPublishedDeepestReductionDb.Get(); }
    // How many blocks ended with state that had to be cleared (a NaN, an infinity or an outsized
    // value, which only garbage input leaves); a sane signal never adds to it.
    std::uint32_t StateRecoveries() const { return mStateRecoveries.Get(); }
    // The detector and gain computer, for inspection.
    const compressor& Compressor() const { return mCompressor; }

    // How RenderBlock runs the chain: in phases over slices of the block (what is sequential
    // sample by sample, then the gain stage in passes), or sample by sample as the chain is
    // written down. Both give the same bits; the plain path is what the phased one is checked
    // against. Not to be changed while a block renders.
    enum class ChainPath
    {
        kPhased,
        kPlain,
    };
    void SetChainPath(ChainPath path) { mChainPath = path; }

    // Whether Bypass switches the chain (true, as built). A binding that fades between the chain
    // and the dry signal itself (LV2's enabled port) sets false: Bypass is then still stored,
    // restored and announced, but the chain keeps running and the latency follows Oversampling
    // alone. Set on a non-audio thread while no block runs.
    void SetBypassSwitchesChain(bool switches) override;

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
    void PassThroughBlock(sample** inputs, sample** outputs, int nFrames);
    void ApplyDetectorSettings(double attackMs, double releaseMs, double ratio, double thresholdDb);

    // The parameter values and per-block constants one block runs with.
    struct BlockSettings
    {
        double meterCoefficient;
        double harmonics1;
        double harmonics2;
        double outputFactor;
        double attackMs;
        double releaseMs;
        double ratio;
        double thresholdDb;
        double mix;
        int interstage;
        bool oversampled;
        bool externalSidechain;
    };
    void RenderSamples(sample** inputs, sample** outputs, int nFrames, const BlockSettings& s);
    void RenderSlice(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s);
    // The stages of a slice are built twice from one body: for the base instruction set, and with
    // AVX-512 (twice the registers, three-operand instructions; the same arithmetic, so the same
    // bits) where the processor has it. kWide picks the build.
    template <bool kWide>
    void RunSlice(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s);
    template <bool kWide> void RunSequentialStages(sample** inputs, int start, int n, const BlockSettings& s);
    template <bool kWide> void RunGainAndMeter(int from, int to, const BlockSettings& s);
    template <bool kWide>
    void RunGainStageBaseRate(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s);
    template <bool kWide>
    void RunGainStageOversampled(sample** inputs, sample** outputs, int start, int n, const BlockSettings& s);
    template <bool kWide>
    [[gnu::always_inline]] inline void SequentialStages(sample** inputs, int start, int n,
                                                        const BlockSettings& s);
    template <bool kWide>
    [[gnu::always_inline]] inline void GainAndMeter(int from, int to, const BlockSettings& s);
    template <bool kWide>
    [[gnu::always_inline]] inline void GainStageBaseRate(sample** inputs, sample** outputs, int start, int n,
                                                         const BlockSettings& s);
    template <bool kWide>
    [[gnu::always_inline]] inline void GainStageOversampled(sample** inputs, sample** outputs, int start,
                                                            int n, const BlockSettings& s);
    class SequentialPass;
    class WideSequentialPass;
    template <bool kAllOn> class OutputPass;
    // The parameter follow-up in its two parts, which touch different fields: the detector's times
    // (attack, release, hold) and the gain computer's settings (ratio, threshold, knee).
    void ApplyDetectorTimes(double attackMs, double releaseMs);
    void ApplyGainComputerSettings(double ratio, double thresholdDb);
    void RecoverFromNonFiniteState(bool oversampled);
    void PublishMeter(double reading);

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
    bool mBypassSwitchesChain = true;

    // Chain state, touched only by the audio thread (and by ResetProcessing, which never overlaps a block).
    double mCurrentGain = 1.;
    double mMeterValue = 0.;
    double mMeterState = 1.;
    compressor mCompressor;
    double mGainReductionDb = 0.;
    // The lowest mGainReductionDb of the block so far; published with the meter at its end.
    double mBlockDeepestReductionDb = 0.;
    Biquad mScHighpass;
    Biquad mInBandpassL;
    Biquad mInBandpassR;
    Biquad mScMidPeak;
    Biquad mScHighPeak;
    HalfbandFir mUpsamplerL;
    HalfbandFir mDownsamplerL;
    HalfbandFir mUpsamplerR;
    HalfbandFir mDownsamplerR;
    DryDelay mDryDelayL;
    DryDelay mDryDelayR;
    double mAntiDenormalOffset = 1e-15;
    // Sidechain as UnreadInputSlots read it for the coming block (-1: not read), so that a change
    // from the host between the two calls never makes the block read unconverted side-chain
    // buffers.
    int mSidechainForBlock = -1;

    // The attack and release coefficients need a power function; they are recomputed only when the
    // value differs from the one last applied (NaN after construction and reset: nothing applied yet).
    double mAppliedAttackMs = std::numeric_limits<double>::quiet_NaN();
    double mAppliedReleaseMs = std::numeric_limits<double>::quiet_NaN();

    ChainPath mChainPath = ChainPath::kPhased;
    // Per-sample values handed from the sequential stages to the gain-stage passes of one slice.
    static constexpr int kSliceFrames = 512;
    struct SliceValues
    {
        double inL[kSliceFrames]; // input stage outputs
        double inR[kSliceFrames];
        double envelope[kSliceFrames];
        double sideSum[kSliceFrames];       // the wide build's side-chain sums,
        double highpassOut[kSliceFrames];   // its high-pass outputs
        double midPeakOut[kSliceFrames];    // its mid peak outputs
        double highPeakOut[kSliceFrames];   // its high peak outputs
        double detectorLevel[kSliceFrames]; // and the detector's reads of them
        double gain[kSliceFrames];
        double offsetEven; // the anti-denormal offset of the slice's even frames (0, 2, ...)
        double offsetOdd;  // and of its odd frames
        // Whether a frame read Bypass as off; only then does bypassOn say which frames did.
        bool bypassOffSeen;
        std::int64_t bypassOn[kSliceFrames]; // all bits set where the frame read Bypass as on, else 0
        double upFirst[kSliceFrames];        // oversampling: the up-sampler's outputs of both sub-steps,
        double upSecond[kSliceFrames];       // then the gain stage's
        double wetL[kSliceFrames];           // oversampling: the down-sampler's kept outputs
        double wetR[kSliceFrames];
        double dryL[kSliceFrames]; // oversampling: the delayed dry signal
        double dryR[kSliceFrames];
    };
    std::unique_ptr<SliceValues> mSlice = std::make_unique<SliceValues>();

    // Handed from the audio thread to the editor and the tools.
    RelaxedAtomic<double> mMeterReading{0.};
    RelaxedAtomic<double> mPublishedGainReductionDb{0.};
    RelaxedAtomic<double> mPublishedDeepestReductionDb{0.};
    // Written by the audio thread only.
    RelaxedAtomic<std::uint32_t> mStateRecoveries{0};
};

} // namespace dyx
