/*
 * Keeps the factory presets in one constant table and derives from an entry what its users need: a
 * label for its material, a slug for file or URI parts, and the bytes of a saved plug-in state.
 * The label and the slug are plain text work, while the state comes from a real plug-in instance
 * that is set and saved. The table is built during static initialisation, so code in another
 * source file must not read it from its own static initialisers.
 */
#include "plugin/DYXPresets.h"

#include "framework/ChunkBuffer.h"
#include "plugin/DYX.h"

#include <cctype>

namespace dyx
{

namespace
{

// Ratio and the switches by their stored values: Ratio 0..3 = 2:1, 4:1, 8:1, 12:1.
constexpr double kRatio2 = 0., kRatio4 = 1., kRatio8 = 2., kRatio12 = 3.;
constexpr double kOn = 1.;

// Tuned on the material named, rendered at 44100 Hz in blocks of 512 (`dyx presets --markdown`
// measures them again). Attack here is 0.1 to 2 ms: all of DYX's attacks are fast, the slow end
// lets the front of a transient through.
const std::vector<FactoryPreset> kPresets = {
    {"Vocal Leveller",
     "Evens out a lead vocal: loud words come down, quiet ones stay, with no pumping on breaths",
     PresetMaterial::kVoice,
     {{kInput, 25.}, {kRatio, kRatio4}, {kAttack, 1.2}, {kRelease, 300.}, {kHighpass, 100.}, {kOutput, 4.}}},
    {"De-Esser",
     "Ducks a vocal on its S and T sounds: the side-chain hears mostly the top octaves",
     PresetMaterial::kVoice,
     {{kInput, 22.},
      {kRatio, kRatio8},
      {kAttack, 0.1},
      {kRelease, 40.},
      {kHighpass, 500.},
      {kMidFreq, 7000.},
      {kMidGain, 6.},
      {kHighFreq, -10.}}},
    {"Drum Bus Punch",
     "Lets the crack of kick and snare through, then pulls the kit together; adds weight",
     PresetMaterial::kDrums,
     {{kInput, 24.}, {kRatio, kRatio4}, {kAttack, 2.}, {kRelease, 120.}, {kHighpass, 120.}, {kOutput, 3.}}},
    {"Parallel Smash",
     "Crushes the kit hard and blends it under the dry drums: density without losing the hits",
     PresetMaterial::kDrums,
     {{kInput, 42.},
      {kRatio, kRatio12},
      {kAttack, 0.1},
      {kRelease, 100.},
      {kInterstage, kOn},
      {kMix, 40.},
      {kOutput, 6.}}},
    {"Room Mic Crush",
     "Squashes room microphones so the ambience swells between the hits",
     PresetMaterial::kDrums,
     {{kInput, 40.},
      {kRatio, kRatio12},
      {kAttack, 0.1},
      {kRelease, 80.},
      {kInterstage, kOn},
      {kOversampling, kOn},
      {kOutput, 8.}}},
    {"Bass Control",
     "Holds a bass line at one level, note after note, without dulling the attack",
     PresetMaterial::kBass,
     {{kInput, 18.}, {kRatio, kRatio8}, {kAttack, 0.8}, {kRelease, 150.}, {kOutput, 4.}}},
    {"Mix Bus Glue",
     "Slow 2:1 compression on the whole mix, a few dB on its loudest hits, to make it sit together",
     PresetMaterial::kFullMix,
     {{kInput, 18.}, {kRatio, kRatio2}, {kAttack, 2.}, {kRelease, 400.}, {kHighpass, 100.}, {kOutput, 1.}}},
    {"Gentle Mastering",
     "Light, transparent peak control for a finished mix, oversampled",
     PresetMaterial::kFullMix,
     {{kInput, 14.},
      {kRatio, kRatio2},
      {kAttack, 1.5},
      {kRelease, 572.},
      {kHighpass, 60.},
      {kOversampling, kOn},
      {kOutput, 1.}}},
};

} // namespace

const char* PresetMaterialName(PresetMaterial material)
{
    switch (material)
    {
    case PresetMaterial::kDrums:
        return "drums";
    case PresetMaterial::kBass:
        return "bass";
    case PresetMaterial::kVoice:
        return "voice";
    case PresetMaterial::kFullMix:
        return "full mix";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // label, a compiler's switch warning can point to an enumerator added without a name.
    return "?";
}

// The span views the static table without copying it, so callers may keep it while the program
// runs but own nothing.
std::span<const FactoryPreset> FactoryPresets()
{
    return kPresets;
}

// Names that differ only in case or punctuation give the same slug, so preset names must differ in
// their letters or digits.
std::string PresetSlug(const FactoryPreset& preset)
{
    std::string slug;
    bool gap = false;
    for (const char* c = preset.name; *c; ++c)
    {
        // The character functions are undefined for negative values other than EOF, which a plain
        // char above 127 can be.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (std::isalnum(u))
        {
            // The hyphen waits for the next letter or digit, so a run of separators gives one
            // hyphen and none stands at either end: "De-Esser" becomes "de-esser".
            if (gap && !slug.empty())
                slug += '-';
            gap = false;
            slug += static_cast<char>(std::tolower(u));
        }
        else
            gap = true;
    }
    return slug;
}

std::vector<std::uint8_t> FactoryPresetChunk(const FactoryPreset& preset)
{
    // A new instance for each call, so no value from one preset can carry over into the next.
    DYX plugin;
    // The result of GetParam is used unchecked, so each index in the table must name an existing
    // parameter.
    for (const PresetValue& v : preset.values)
        plugin.GetParam(v.index)->SetValue(v.value);
    ChunkBuffer chunk;
    plugin.SaveState(chunk);
    // Copies the bytes out, because the buffer ends with this function.
    return std::vector<std::uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

} // namespace dyx
