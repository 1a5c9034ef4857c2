#pragma once

#include <string>

namespace dyx
{

class LevelTrack;

// Draws a render's input and output levels and its gain reduction over time into a PNG: two
// panels sharing a time axis in seconds, levels in dBFS above, gain reduction in dB below.
// Throws a Failure naming `displayName` when the PNG cannot be written to `path`.
void WriteLevelPlot(const LevelTrack& track, const std::string& title, const std::string& path,
                    const std::string& displayName);

} // namespace dyx
