#pragma once

#include <vector>

namespace dyx
{

// A short, mix-like stereo programme for the demo: four bars of kick, snare, hi-hats and a bass
// line at 120 beats per minute (8 s at 44100 Hz). Every run yields the same samples: the noise
// comes from a fixed-seed generator of our own.
struct DemoProgramme
{
    static constexpr int kSampleRate = 44100;
    static constexpr double kBeatsPerMinute = 120.;
    static constexpr int kBars = 4;

    std::vector<std::vector<float>> channels; // left, right
};

// The whole programme, or one of its parts alone (each part then peaks at -1 dBFS by itself).
enum class DemoParts
{
    kAll,
    kDrums,
    kBass,
};

DemoProgramme SynthesiseDemoProgramme(DemoParts parts = DemoParts::kAll);

} // namespace dyx
