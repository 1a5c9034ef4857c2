#pragma once

#include "plugin/DYXPresets.h"

#include <vector>

namespace dyx
{

// Programme material synthesised in code, the same on every run: what the factory presets were
// tuned on and are measured on.
struct Programme
{
    int sampleRate = 44100;
    std::vector<std::vector<float>> channels; // one (mono) or two (left, right)
};

Programme SynthesiseMaterial(PresetMaterial material);

} // namespace dyx
