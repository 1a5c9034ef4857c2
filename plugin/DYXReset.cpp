// Reset, re-activation and recovery: what the chain's state is returned to, and when.

#include "plugin/ChainShared.h"
#include "plugin/DYX.h"

#include <cmath>
#include <limits>

namespace dyx
{

using namespace chain;

namespace
{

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
    mCompressor.Init(0, kResetAttackMs, kResetReleaseMs, 0., fs);
    mCompressor.limit = 0;
    mCompressor.knee = kResetKnee;
    mCompressor.ratio = kResetRatio;
    mCompressor.kneeWidthDb = kResetKneeWidthDb;
    mCompressor.computedGrDb = 0.;
    mCompressor.thresholdDb = 0.;
    mCompressor.kneeLowDb = 0.;
    mCompressor.kneeHighDb = 0.;
    mCompressor.slope = kResetSlope;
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
    mBlockDeepestReductionDb = 0.;
    mPublishedDeepestReductionDb.Set(0.);
    mStateRecoveries.Set(0);
    // A new instance reports no latency until a block runs oversampled; this also empties the
    // host-bypass delay.
    if (GetLatency() != 0)
        ReportLatency(0);
    ResetProcessing();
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
