/*
 * Turns a choice of material into float samples and a sample rate, building on the demo and voice
 * synthesisers. Drums and voice pass through as they arrive, already peaking at -1 dBFS. Bass and
 * the full mix are reworked in double precision, normalised again because folding or summing has
 * moved their peak, and only then narrowed to float.
 */
#include "app/presets/PresetMaterial.h"

#include "app/programme/DemoProgramme.h"
#include "app/programme/VoiceProgramme.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dyx
{

namespace
{

constexpr double kTwoPi = 6.283185307179586;
constexpr double kMinusOneDb = 0.8912509381337456;

// One gain serves all channels, so the balance between left and right survives. Silence is left as
// it is, which also avoids dividing by zero.
void NormalisePeak(std::vector<std::vector<double>>& channels)
{
    double peak = 0.;
    for (const auto& channel : channels)
        for (const double x : channel)
            peak = std::max(peak, std::fabs(x));
    if (peak > 0.)
        for (auto& channel : channels)
            for (double& x : channel)
                x *= kMinusOneDb / peak;
}

Programme ToProgramme(const std::vector<std::vector<double>>& channels, int rate)
{
    Programme programme;
    programme.sampleRate = rate;
    for (const auto& channel : channels)
        programme.channels.emplace_back(channel.begin(), channel.end());
    return programme;
}

std::vector<std::vector<double>> Widen(const std::vector<std::vector<float>>& channels)
{
    std::vector<std::vector<double>> wide;
    for (const auto& channel : channels)
        wide.emplace_back(channel.begin(), channel.end());
    return wide;
}

// The demo's bass line folded to mono, as a bass track is recorded.
Programme Bass()
{
    const DemoProgramme demo = SynthesiseDemoProgramme(DemoParts::kBass);
    // The bass sits at pan -0.15, so right is a scaled copy of left and nothing cancels in the
    // average. With left peaking at 0.891, right peaks near 0.766 and the mono near 0.829, which
    // NormalisePeak brings back to 0.891.
    std::vector<std::vector<double>> mono(1, std::vector<double>(demo.channels[0].size()));
    for (std::size_t i = 0; i < mono[0].size(); ++i)
        mono[0][i] = 0.5 * (static_cast<double>(demo.channels[0][i]) + demo.channels[1][i]);
    NormalisePeak(mono);
    return ToProgramme(mono, DemoProgramme::kSampleRate);
}

// A sustained chord per bar (E minor, C, G, D over the demo's bass roots), slightly detuned
// sawtooth voices spread left and right, fading in and out with each bar.
void AddChordPad(std::vector<std::vector<double>>& mix, double rate)
{
    const double barSeconds = 4. * 60. / DemoProgramme::kBeatsPerMinute;
    // One row per bar: if kBars grows, rows not filled in hold zero frequencies and sound no
    // chord.
    const double chords[DemoProgramme::kBars][3] = {{164.81, 196.00, 246.94},
                                                    {130.81, 164.81, 196.00},
                                                    {196.00, 246.94, 293.66},
                                                    {146.83, 185.00, 220.00}};
    const auto barFrames = static_cast<std::size_t>(barSeconds * rate);
    for (int bar = 0; bar < DemoProgramme::kBars; ++bar)
        for (int note = 0; note < 3; ++note)
            for (int side = 0; side < 2; ++side)
            {
                // The 196 Hz voice becomes 195.41 Hz on the left and 196.59 Hz on the right.
                const double frequency = chords[bar][note] * (side ? 1.003 : 0.997);
                // Staggered starting phases keep the three sawtooth jumps from lining up as the
                // bar begins.
                double phase = 0.25 * note;
                double smoothed = 0.;
                // One-pole low-pass coefficient for 2500 Hz, about 0.30 at 44100 Hz; it softens
                // the sawtooth's edge.
                const double smoothing = 1. - std::exp(-kTwoPi * 2500. / rate);
                for (std::size_t i = 0; i < barFrames; ++i)
                {
                    const std::size_t at = static_cast<std::size_t>(bar) * barFrames + i;
                    if (at >= mix[0].size())
                        break;
                    const double t = static_cast<double>(i) / rate;
                    phase += frequency / rate;
                    phase -= std::floor(phase);
                    smoothed += smoothing * ((2. * phase - 1.) - smoothed);
                    // The smallest ramp wins: in a 2 s bar, t = 1.85 gives 0.15 / 0.3 = 0.5. Bars
                    // therefore meet near zero, without a click.
                    const double envelope = std::min({t / 0.4, 1., (barSeconds - t) / 0.3});
                    mix[static_cast<std::size_t>(side)][at] += 0.035 * envelope * smoothed;
                }
            }
}

// Drums and bass, the chord pad, and the voice in the centre a little above the band.
Programme FullMix()
{
    std::vector<std::vector<double>> mix = Widen(SynthesiseDemoProgramme(DemoParts::kAll).channels);
    AddChordPad(mix, DemoProgramme::kSampleRate);
    const VoiceProgramme voice = SynthesiseVoiceProgramme();
    // Samples are added index by index with no resampling, so both programmes must share one rate.
    // The shorter one ends the loop.
    for (std::size_t i = 0; i < mix[0].size() && i < voice.samples.size(); ++i)
        for (auto& channel : mix)
            channel[i] += 0.45 * voice.samples[i];
    // Has to follow the last addition: the demo at 0.891 plus the voice at 0.401 could already
    // reach 1.29.
    NormalisePeak(mix);
    return ToProgramme(mix, DemoProgramme::kSampleRate);
}

} // namespace

Programme SynthesiseMaterial(PresetMaterial material)
{
    switch (material)
    {
    case PresetMaterial::kDrums:
        return {DemoProgramme::kSampleRate, SynthesiseDemoProgramme(DemoParts::kDrums).channels};
    case PresetMaterial::kBass:
        return Bass();
    case PresetMaterial::kVoice:
        return {VoiceProgramme::kSampleRate, {SynthesiseVoiceProgramme().samples}};
    case PresetMaterial::kFullMix:
        return FullMix();
    }
    // A value outside the cases above yields a programme with no channels.
    return {};
}

} // namespace dyx
