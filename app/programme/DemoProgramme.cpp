/*
 * Synthesises a stereo drum and bass loop by adding each hit and note into a pair of double
 * buffers, then scales the sum to its peak and narrows it to float. The voices overlap freely
 * because they only ever add. Snares and hats draw from one noise generator, so the order of those
 * calls is part of the sound: moving one changes the samples of those after it. The bass uses no
 * noise, so the drums get the same noise with or without it.
 */
#include "app/programme/DemoProgramme.h"

#include "app/programme/ProgrammeNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dyx
{

namespace
{

constexpr double kTwoPi = 6.283185307179586;

using Noise = ProgrammeNoise;

// Both sides must have the same length, since Add checks its index against the left one only.
struct Mix
{
    std::vector<double> left, right;

    // Constant-power panning: the squares of the two gains add up to 1. Centre gives 0.707 on each
    // side, and the hats' 0.45 gives about 0.524 left and 0.851 right. Samples past the end are
    // dropped, so callers need not shorten their tails.
    void Add(std::size_t at, double sample, double pan) // pan -1 left .. +1 right
    {
        if (at >= left.size())
            return;
        left[at] += sample * std::sqrt(0.5 * (1. - pan));
        right[at] += sample * std::sqrt(0.5 * (1. + pan));
    }
};

void Kick(Mix& mix, std::size_t start, double rate)
{
    double phase = 0.;
    const auto length = static_cast<std::size_t>(0.45 * rate);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double frequency = 48. + 110. * std::exp(-t * 28.);
        // The pitch falls from 158 Hz towards 48 Hz, so phase is accumulated step by step;
        // sin(kTwoPi * frequency * t) would give the wrong pitch while the frequency moves.
        phase += kTwoPi * frequency / rate;
        const double body = std::sin(phase) * std::exp(-t * 7.);
        // Falls in a straight line from 0.5 to 0 over 4 ms, about 176 frames.
        const double click = t < 0.004 ? (1. - t / 0.004) * 0.5 : 0.;
        mix.Add(start + i, 0.95 * (body + click), 0.);
    }
}

// The generator comes in by reference, so each hit carries on the sequence instead of repeating
// the last one's noise.
void Snare(Mix& mix, std::size_t start, double rate, Noise& noise)
{
    const auto length = static_cast<std::size_t>(0.3 * rate);
    double previous = 0.;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double white = noise.Next();
        const double bright = white - 0.6 * previous; // tilts the noise towards the highs
        previous = white;
        const double tone = std::sin(kTwoPi * 190. * t) * std::exp(-t * 30.);
        mix.Add(start + i, 0.45 * bright * std::exp(-t * 16.) + 0.35 * tone, -0.1);
    }
}

void HiHat(Mix& mix, std::size_t start, double rate, Noise& noise, double level, double decay)
{
    // Stops where the envelope has reached exp(-6), about 0.0025. A decay of 45 lasts 0.133 s, a
    // decay of 9 lasts 0.667 s.
    const auto length = static_cast<std::size_t>(6. / decay * rate);
    double previous = 0.;
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double white = noise.Next();
        const double high = white - previous; // a first difference leaves mostly the top octaves
        previous = white;
        mix.Add(start + i, level * high * std::exp(-t * decay), 0.45);
    }
}

void BassNote(Mix& mix, std::size_t start, double seconds, double frequency, double rate)
{
    const auto length = static_cast<std::size_t>(seconds * rate);
    double phase = 0.;
    double smoothed = 0.;
    // One-pole low-pass coefficient for 900 Hz, about 0.12 at 44100 Hz.
    const double smoothing = 1. - std::exp(-kTwoPi * 900. / rate);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        phase += frequency / rate;
        phase -= std::floor(phase);
        const double saw = 2. * phase - 1.;
        smoothed += smoothing * (saw - smoothed);
        const double attack = std::min(t / 0.005, 1.);
        // Reaches zero as the note's length runs out, so cutting the loop there makes no click.
        const double release = std::min((seconds - t) / 0.02, 1.);
        mix.Add(start + i, 0.38 * smoothed * attack * release * std::exp(-t * 2.5), -0.15);
    }
}

} // namespace

DemoProgramme SynthesiseDemoProgramme(DemoParts parts)
{
    const double rate = DemoProgramme::kSampleRate;
    const double beat = 60. / DemoProgramme::kBeatsPerMinute;
    const int beats = 4 * DemoProgramme::kBars;
    const auto frames = static_cast<std::size_t>(beats * beat * rate);
    Mix mix{std::vector<double>(frames, 0.), std::vector<double>(frames, 0.)};
    Noise noise;
    // Turns a position in beats into a frame. Each position is rounded from the start of the
    // programme, so errors do not add up: 0.25 beats is 5512.5 frames and becomes 5513.
    auto at = [&](double position) { return static_cast<std::size_t>(std::llround(position * beat * rate)); };

    // Bass roots per bar (E, C, G, D), an octave jump on the off-beats.
    const double roots[DemoProgramme::kBars] = {41.20, 32.70, 49.00, 36.71};
    for (int bar = 0; bar < DemoProgramme::kBars && parts != DemoParts::kDrums; ++bar)
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            const double frequency = roots[bar] * ((eighth % 2) ? 2. : 1.);
            // 0.22 s inside an eighth of 0.25 s leaves a 30 ms gap before the next note.
            BassNote(mix, at(bar * 4 + eighth * 0.5), 0.22, frequency, rate);
        }

    for (int b = 0; b < beats && parts != DemoParts::kBass; ++b)
    {
        Kick(mix, at(b), rate);
        if (b % 2 == 1)
            Snare(mix, at(b), rate, noise);
    }
    // A busier last bar: sixteenth hats with an open hat at its end.
    for (int sixteenth = 0; sixteenth < beats * 4 && parts != DemoParts::kBass; ++sixteenth)
    {
        // With 16 beats the last bar starts at sixteenth 48. Before it the odd sixteenths are
        // skipped, which leaves eighths.
        const bool lastBar = sixteenth >= (beats - 4) * 4;
        if (sixteenth % 2 == 1 && !lastBar)
            continue;
        // Sixteenth 62 starts at 7.75 s, so the end of the 8 s buffer cuts this hat's 0.667 s
        // tail.
        const bool open = sixteenth == beats * 4 - 2;
        HiHat(mix, at(sixteenth * 0.25), rate, noise, (sixteenth % 4 == 2) ? 0.16 : 0.10, open ? 9. : 45.);
    }

    // Peak at -1 dBFS.
    double peak = 0.;
    for (std::size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    // Shared by both sides to keep the panning; silence gets a gain of 1 instead of a division by
    // zero.
    const double gain = peak > 0. ? 0.8912509381337456 / peak : 1.;

    DemoProgramme programme;
    programme.channels.assign(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
    {
        programme.channels[0][i] = static_cast<float>(mix.left[i] * gain);
        programme.channels[1][i] = static_cast<float>(mix.right[i] * gain);
    }
    return programme;
}

} // namespace dyx
