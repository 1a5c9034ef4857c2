/*
 * A factory preset is loaded into a fresh plug-in and its synthesised material is played through
 * in fixed blocks, with the audio output discarded and only the reported gain reduction gathered.
 * DecibelText formats such figures for display.
 */
#include "app/render/PresetMeasurement.h"

#include "app/presets/PresetMaterial.h"
#include "app/render/PluginHost.h"
#include "app/render/ReductionStats.h"
#include "plugin/DYXConfig.h"

#include <algorithm>
#include <cstdio>

namespace dyx
{

PresetMeasurement MeasurePreset(const FactoryPreset& preset)
{
    const Programme programme = SynthesiseMaterial(preset.material);
    const int channels = static_cast<int>(programme.channels.size());
    const auto frames = static_cast<std::int64_t>(programme.channels[0].size());
    PluginHost host(channels, programme.sampleRate);
    // The preset must be in place before the first block, as every block counts towards the
    // result.
    host.SetChunk(FactoryPresetChunk(preset));

    std::vector<std::vector<float>> outputs(static_cast<std::size_t>(channels),
                                            std::vector<float>(kMeasurementBlock));
    ReductionStats stats;
    for (std::int64_t start = 0; start < frames; start += kMeasurementBlock)
    {
        // The last block may be shorter: 1200 frames run as 512, 512 and 176, and the average
        // weighs them by those lengths.
        const int n = static_cast<int>(std::min<std::int64_t>(kMeasurementBlock, frames - start));
        const float* in[2];
        float* out[2];
        for (int c = 0; c < channels; ++c)
        {
            in[c] = programme.channels[static_cast<std::size_t>(c)].data() + start;
            out[c] = outputs[static_cast<std::size_t>(c)].data();
        }
        host.Render(in, out, n, nullptr);
        stats.Add(start, n, frames, host.Plugin().LastGainReductionDb());
    }
    return {stats.Average(), stats.Peak()};
}

std::string DecibelText(double db)
{
    char text[32];
    // Adding zero turns -0.0 into +0.0; rounding may still give "-0.0" for tiny reductions.
    std::snprintf(text, sizeof text, "%.1f", db + 0.);
    std::string shown = text;
    // For example, -0.04 is printed as "-0.0" and replaced here.
    if (shown == "-0.0")
        shown = "0.0";
    return shown + " dB";
}

} // namespace dyx
