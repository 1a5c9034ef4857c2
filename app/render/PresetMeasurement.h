#pragma once

#include "plugin/DYXPresets.h"

#include <string>

namespace dyx
{

// A factory preset's gain reduction on its material, as `dyx render --preset` reports it for the
// same audio: the reading at the end of every 512-frame block, the strongest and the average.
struct PresetMeasurement
{
    double averageDb = 0.;
    double peakDb = 0.;
};

// The host block size the measurement uses, that of `dyx render` by default.
inline constexpr int kMeasurementBlock = 512;

PresetMeasurement MeasurePreset(const FactoryPreset& preset);

// "-3.1 dB": one decimal, never "-0.0".
std::string DecibelText(double db);

} // namespace dyx
