/*
 * Answers questions about DYX from data alone. MakePlugDescription gives the caller its own
 * object, whose constructor has already declared the parameter table; the text and the preset
 * records are then built afresh on each call.
 */
#include "dsp/HalfbandFir.h"
#include "framework/PlugFactory.h"
#include "plugin/DYXParameters.h"
#include "plugin/DYXPresets.h"

#include <string>

namespace dyx
{

std::unique_ptr<IPluginBase> MakePlugDescription()
{
    return std::make_unique<DYXDescription>();
}

ProductText DYXDescription::GetProductText() const
{
    // Both mentions of the latency below come from this one constant, so the text follows when its
    // value changes.
    const std::string latency = std::to_string(kOversamplingLatency);
    return {
        "Input sets how hard it works (the threshold is minus the Input value), Ratio picks 2:1, 4:1, 8:1 "
        "or 12:1 with a soft knee, and Attack and Release shape how fast it grabs and lets go. The "
        "detector listens through its own high-pass and two peak filters, optionally through the "
        "Interstage saturation curve or to an external side-chain; these shape what it reacts to, never "
        "the sound itself. Oversampling runs the gain stage at twice the rate (" +
            latency +
            " samples of latency); Output is the make-up gain and Mix blends in the dry signal for "
            "parallel compression. The VU needle shows the gain reduction.",
        latency + " while Oversampling is on",
    };
}

std::vector<FactoryPresetRecord> DYXDescription::GetFactoryPresets() const
{
    // Records keep the order FactoryPresets() gives, and an empty preset list yields an empty
    // result.
    std::vector<FactoryPresetRecord> records;
    for (const FactoryPreset& preset : FactoryPresets())
        records.push_back({preset.name, preset.purpose, PresetSlug(preset), FactoryPresetChunk(preset)});
    return records;
}

} // namespace dyx
