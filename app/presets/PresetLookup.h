#pragma once

#include "plugin/DYXPresets.h"

#include <string>

namespace dyx
{

// The factory preset a user named: its full name or a prefix of it that fits no other preset, in
// any letter case ("mix", "DRUM BUS"). A usage error listing the names when the text fits none or
// more than one.
const FactoryPreset& FindFactoryPreset(const std::string& text);

// "Vocal Leveller, De-Esser, ...": the names in the order the table lists them.
std::string FactoryPresetNameList();

} // namespace dyx
