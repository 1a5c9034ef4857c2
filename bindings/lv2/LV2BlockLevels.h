#pragma once

#include <cstdint>

namespace dyx
{

// The readings in dB that LV2 hosts show in their generic views: the block's peak at the main inputs
// and at the outputs (dBFS), and the compressor's deepest gain reduction of the block. Each covers
// the whole block, so a host that polls at its own rate misses no peak. Audio thread only;
// allocation-free.
class LV2BlockLevels
{
public:
    // The declared ranges: silence (and anything quieter) reads the floor; a level above the top
    // (which only make-up gain on an overloaded input reaches), an infinity or a NaN reads the top.
    static constexpr double kLevelFloorDb = -90.;
    static constexpr double kLevelTopDb = 30.;
    // The compressor reduces by at most about 54 dB (12:1 from a threshold of -60 dB).
    static constexpr double kGainReductionFloorDb = -60.;

    // The peak magnitude of the given channels (null ones skipped) over `frames`; a NaN anywhere
    // makes it NaN.
    static float Peak(const float* const* channels, int nChannels, std::uint32_t frames);
    // A peak magnitude as a level in dBFS within the declared range; a NaN (a broken signal) reads
    // the top, as an overload does.
    static float LevelDb(float peak);
    // The reduction the host hears: the chain's deepest reduction (dB, <= 0) as far as the enable
    // fade lets it through (weight 1: the processed signal alone; 0: the dry signal alone).
    static float GainReductionDb(double chainReductionDb, double fadeWeight);
};

} // namespace dyx
