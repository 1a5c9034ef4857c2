#include "bindings/lv2/LV2BlockLevels.h"

#include <cmath>

namespace dyx
{

float LV2BlockLevels::Peak(const float* const* channels, int nChannels, std::uint32_t frames)
{
    float peak = 0.f;
    for (int c = 0; c < nChannels; ++c)
    {
        const float* samples = channels[c];
        if (!samples)
            continue;
        for (std::uint32_t i = 0; i < frames; ++i)
        {
            // Written so that a NaN never wins, whichever side it is on.
            const float magnitude = std::fabs(samples[i]);
            peak = magnitude > peak ? magnitude : peak;
        }
    }
    return peak;
}

float LV2BlockLevels::LevelDb(float peak)
{
    if (!(peak > 0.f))
        return static_cast<float>(kLevelFloorDb);
    const double db = 20. * std::log10(static_cast<double>(peak));
    if (db < kLevelFloorDb)
        return static_cast<float>(kLevelFloorDb);
    return static_cast<float>(db > kLevelTopDb ? kLevelTopDb : db);
}

float LV2BlockLevels::GainReductionDb(double chainReductionDb, double fadeWeight)
{
    // A NaN (only garbage input leaves one, and only for its block) says nothing; no reduction.
    if (!(chainReductionDb < 0.) || !(fadeWeight > 0.))
        return 0.f;
    double db = chainReductionDb;
    if (fadeWeight < 1.)
    {
        // Mid-fade the host hears the processed and the dry signal mixed: their gains mix alike.
        const double gain = std::pow(10., chainReductionDb / 20.);
        db = 20. * std::log10(1. - fadeWeight + fadeWeight * gain);
    }
    return static_cast<float>(db < kGainReductionFloorDb ? kGainReductionFloorDb : db);
}

} // namespace dyx
