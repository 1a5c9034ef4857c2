#include "dsp/Compressor.h"

namespace dyx
{

void DYXCOMP::Init(std::int32_t newMode, double attackMs, double releaseMs, double holdMs,
                   double newSampleRate)
{
    mode = newMode;
    sampleRate = newSampleRate;
    attackCoef = std::pow(0.01, 1.0 / (attackMs * sampleRate * 0.001));
    releaseCoef = std::pow(0.01, 1.0 / (releaseMs * sampleRate * 0.001));
    envelope = 0.0;
    holdCounter = 0;
    holdSamples = TruncateToInt32(holdMs / 1000.0 * sampleRate);
}

compressor::compressor()
{
    // Init runs again here, after the detector's constructor, then the gain computer starts with a
    // hard knee at 0 dB and ratio 4.
    Init(0, 5.0, 50.0, 0.0, 44100.0);
    computedGrDb = 0.0;
    knee = 0.0;
    ratio = 4.0;
    thresholdDb = 0.0;
    kneeWidthDb = -0.0;
    kneeLowDb = 0.0;
    kneeHighDb = 0.0;
    slope = 0.75;
    limit = 0;
}

} // namespace dyx
