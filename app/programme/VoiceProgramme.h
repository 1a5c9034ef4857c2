#pragma once

#include <vector>

namespace dyx
{

// A voice-like mono line for tuning vocal presets: 8 s at 44100 Hz of sung syllables (a pulse
// train through vowel formants, with vibrato) whose loudness varies by about 15 dB from word to
// word, with sibilant noise bursts ("s", "t") between some of them and breath pauses between
// phrases. The same samples on every run.
struct VoiceProgramme
{
    static constexpr int kSampleRate = 44100;
    static constexpr double kSeconds = 8.;

    std::vector<float> samples;
};

VoiceProgramme SynthesiseVoiceProgramme();

} // namespace dyx
