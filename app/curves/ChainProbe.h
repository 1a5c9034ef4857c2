#pragma once

#include "app/render/PluginHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dyx
{

// A sine wave at one frequency and peak level (dBFS: 0 is a full-scale sine).
struct Tone
{
    double frequency = 1000.;
    double levelDb = -20.;
};

// What DYX did while a tone was held: the output's level (as the peak of a sine of the same
// power) and the mean gain reduction, both in dB, over the last stretch of the tone.
struct ToneReading
{
    double outputDb = 0.;
    double gainReductionDb = 0.;
};

// DYX loaded as `dyx render` loads it (the same host binding, stereo at 48 kHz), restored from a
// state chunk and then changed by `--set` texts, and fed test tones. The tone goes to both main
// inputs and to the side-chain input, so that the detector hears it whichever source it listens to.
// Every figure the curves show is read from this instance: nothing is modelled beside it.
class ChainProbe
{
public:
    static constexpr double kSampleRate = 48000.;

    ChainProbe(const std::vector<std::uint8_t>& chunk, const std::vector<std::string>& sets);

    // Plays the tone for `seconds` (continuing the wave from the last call, so that a change of
    // level or frequency does not click), measuring over the last whole periods of at least
    // `measureSeconds`.
    ToneReading Hold(const Tone& tone, double seconds, double measureSeconds);

    // Silence, then the tone from `onset` for `length` seconds, then silence until `total`: the
    // gain reduction of every sample, in dB.
    std::vector<double> BurstReduction(const Tone& tone, double onset, double length, double total);

    const IPlugInstance& Plugin() const { return mHost.Plugin(); }
    double Value(int index) const;

private:
    // Renders `frames` frames of the tone (silence when `on` is false) in blocks of `block`.
    void Render(const Tone& tone, bool on, std::int64_t frames, int block, std::vector<double>* reductions,
                double* outputPower);

    PluginHost mHost;
    double mPhase = 0.; // in cycles, kept between calls
    std::vector<float> mTone;
    std::vector<float> mOutputLeft;
    std::vector<float> mOutputRight;
};

// The text of a --set that gives parameter `index` the value `value`, with the parameter's own name.
std::string SetText(const IPlugInstance& plugin, int index, double value);

} // namespace dyx
