// The chain sample by sample, as it is written down: the reference the phased path is checked
// against, and what DYX::ChainPath::kPlain runs.

#include "dsp/TransferCurves.h"
#include "plugin/ChainShared.h"
#include "plugin/DYX.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

using namespace chain;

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
        const double sL =
            AddHarmonics(mInBandpassL.Process(static_cast<float>(inputs[0][i] + g)), harmonics1, harmonics2);
        const double sR =
            AddHarmonics(mInBandpassR.Process(static_cast<float>(inputs[1][i] + g)), harmonics1, harmonics2);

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
        mBlockDeepestReductionDb = std::min(mBlockDeepestReductionDb, mGainReductionDb);

        // Parameter follow-up: acts from the next sample on.
        ApplyDetectorSettings(s.attackMs, s.releaseMs, s.ratio, s.thresholdDb);

        mCurrentGain = std::exp(mGainReductionDb * kDbToLn);

        // Gain stage, with the second colouring
        double pL, pR, dryL, dryR;
        if (s.oversampled)
        {
            // Zero-stuffed 2x: the factor 2 restores the level the stuffing halves; the second
            // sub-sample's output is dropped (decimation).
            pL = mDownsamplerL.Process(
                AddHarmonics(mUpsamplerL.Process(sL) * mCurrentGain, harmonics1, harmonics2) *
                kOversamplingGain);
            pR = mDownsamplerR.Process(
                AddHarmonics(mUpsamplerR.Process(sR) * mCurrentGain, harmonics1, harmonics2) *
                kOversamplingGain);
            mDownsamplerL.Process(
                AddHarmonics(mUpsamplerL.Process(0.) * mCurrentGain, harmonics1, harmonics2) *
                kOversamplingGain);
            mDownsamplerR.Process(
                AddHarmonics(mUpsamplerR.Process(0.) * mCurrentGain, harmonics1, harmonics2) *
                kOversamplingGain);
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

} // namespace dyx
