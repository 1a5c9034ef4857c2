#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dyx
{

// The programme a factory preset was tuned on; the tool synthesises each one and measures the
// preset's gain reduction on it, so that what the presets promise is checked, not remembered.
enum class PresetMaterial
{
    kDrums,   // the demo's kit alone: kick, snare, hats (stereo)
    kBass,    // the demo's bass line alone (mono)
    kVoice,   // a voice-like line: vowels with uneven loudness and sibilants (mono)
    kFullMix, // drums, bass, a chord pad and the voice (stereo)
};

// What the documentation calls each material.
const char* PresetMaterialName(PresetMaterial material);

// One value of a preset, by parameter index, in the parameter's own unit.
struct PresetValue
{
    int index;
    double value;
};

// A factory preset: a job an engineer names, and the values that differ from the parameter
// defaults (every other parameter stays at its default).
struct FactoryPreset
{
    const char* name;
    const char* purpose; // one line, in a user's words
    PresetMaterial material;
    std::vector<PresetValue> values;
};

// The factory presets, in the order hosts and the tool list them. Everything that shows presets
// (the tool, the LV2 bundle, the documentation) is generated from this one table.
std::span<const FactoryPreset> FactoryPresets();

// The name as a file or URI part: lower case, words joined by '-' ("Mix Bus Glue" -> "mix-bus-glue").
std::string PresetSlug(const FactoryPreset& preset);

// The preset as the plug-in stores its state: a plug-in at its defaults with the preset's values
// set, saved with the editor never opened, so that the editor block is zero and loading the
// preset never resizes an editor.
std::vector<std::uint8_t> FactoryPresetChunk(const FactoryPreset& preset);

} // namespace dyx
