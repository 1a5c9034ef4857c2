/*
 * Sings a table of syllables into one mono line by source and filter: a pulse train at the
 * syllable's pitch drives three parallel resonators tuned to its vowel. Some syllables are
 * followed by a noise burst that overlaps their fade. Everything is added in double precision, and
 * one gain at the end sets the peak, so the loudness steps between syllables are kept. The bursts
 * share one generator and so depend on the order of the table.
 */
#include "app/programme/VoiceProgramme.h"

#include "app/programme/ProgrammeNoise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dyx
{

namespace
{

constexpr double kTwoPi = 6.283185307179586;

// A two-pole resonance at a formant: gain normalised so that each formant peaks near 1.
class Resonator
{
public:
    // The bandwidth sets the pole radius r, which stays below 1 for a positive bandwidth, so the
    // ringing dies away. 80 Hz at 44100 Hz gives r of about 0.9943; a narrower band moves r closer
    // to 1 and rings longer.
    Resonator(double frequency, double bandwidth, double rate)
    {
        const double r = std::exp(-M_PI * bandwidth / rate);
        mA1 = 2. * r * std::cos(kTwoPi * frequency / rate);
        mA2 = -r * r;
        mGain = 1. - r;
    }

    double Process(double x)
    {
        const double y = mGain * x + mA1 * mY1 + mA2 * mY2;
        // The older output must be saved before mY1 is overwritten, or both would hold the newest
        // one.
        mY2 = mY1;
        mY1 = y;
        return y;
    }

private:
    double mA1 = 0., mA2 = 0., mGain = 0., mY1 = 0., mY2 = 0.;
};

struct Vowel
{
    double f1, f2, f3;
};

// a, e, i, o, u
constexpr Vowel kVowels[] = {{800., 1150., 2900.},
                             {400., 1600., 2700.},
                             {270., 2300., 3000.},
                             {450., 800., 2830.},
                             {325., 700., 2530.}};

// The vowel indexes kVowels without a check, so it must stay within 0 to 4.
struct Syllable
{
    double start;   // seconds
    double length;  // seconds
    double pitch;   // Hz
    double levelDb; // relative loudness
    int vowel;
    bool sibilantAfter; // an "s" right after the vowel
};

// Two phrases of eight syllables with a breath between them; the loudness jumps as an untrained
// singer's does.
constexpr Syllable kSyllables[] = {
    {0.20, 0.30, 196.0, -6., 0, false},  {0.55, 0.22, 220.0, 0., 1, true},
    {0.98, 0.35, 246.9, -14., 3, false}, {1.40, 0.28, 220.0, -3., 2, false},
    {1.75, 0.40, 196.0, -16., 4, true},  {2.42, 0.25, 174.6, -5., 0, false},
    {2.72, 0.30, 196.0, -1., 1, true},   {3.30, 0.55, 164.8, -10., 3, false},
    {4.30, 0.25, 220.0, -12., 2, false}, {4.60, 0.32, 246.9, 0., 0, true},
    {5.20, 0.28, 261.6, -8., 1, false},  {5.55, 0.45, 246.9, -2., 3, true},
    {6.30, 0.22, 220.0, -15., 4, false}, {6.58, 0.30, 196.0, -4., 0, false},
    {6.95, 0.60, 174.6, -9., 2, true},
};

void SingSyllable(std::vector<double>& out, const Syllable& s, double rate)
{
    const Vowel& v = kVowels[s.vowel];
    // Fresh resonators for each syllable start from zero, so no ringing carries over from the one
    // before.
    Resonator f1(v.f1, 80., rate), f2(v.f2, 100., rate), f3(v.f3, 150., rate);
    // Decibels to a linear factor: -6 gives about 0.50, -16 about 0.16.
    const double level = std::pow(10., s.levelDb / 20.);
    const auto first = static_cast<std::size_t>(s.start * rate);
    const auto length = static_cast<std::size_t>(s.length * rate);
    double phase = 0.;
    for (std::size_t i = 0; i < length && first + i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        // Swings the pitch by up to 1.2 percent, 5.5 times a second, the depth growing over the
        // first 0.15 s. A 196 Hz note ends up moving between about 193.6 and 198.4 Hz.
        const double vibrato = 1. + 0.012 * std::sin(kTwoPi * 5.5 * t) * std::min(t / 0.15, 1.);
        phase += s.pitch * vibrato / rate;
        phase -= std::floor(phase);
        // A glottal-like pulse: a short bump once a period, rich in harmonics.
        const double pulse = phase < 0.3 ? std::sin(M_PI * phase / 0.3) : 0.;
        // Subtracts the pulse's mean over a period, 0.3 * 2 / pi or about 0.191, so that the
        // source carries no constant offset.
        const double source = pulse - 0.3 * 2. / M_PI;
        const double voiced = 1.0 * f1.Process(source) + 0.6 * f2.Process(source) + 0.25 * f3.Process(source);
        const double envelope = std::min({t / 0.03, 1., (s.length - t) / 0.05});
        out[first + i] += level * envelope * voiced;
    }
}

// An "s": noise whose lows are removed by two first differences, loud as sibilants are.
void Sibilant(std::vector<double>& out, double start, double rate, ProgrammeNoise& noise)
{
    const double seconds = 0.12;
    const auto first = static_cast<std::size_t>(start * rate);
    const auto length = static_cast<std::size_t>(seconds * rate);
    double previous = 0., previousDiff = 0.;
    for (std::size_t i = 0; i < length && first + i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double white = noise.Next();
        const double diff = white - previous;
        // Together this is white[n] - 2 * white[n-1] + white[n-2], which is zero for a steady
        // input.
        const double high = diff - previousDiff;
        previous = white;
        previousDiff = diff;
        const double envelope = std::min({t / 0.02, 1., (seconds - t) / 0.03});
        // The syllable's level plays no part here, so a burst is as strong after a quiet vowel as
        // after a loud one.
        out[first + i] += 0.25 * envelope * high;
    }
}

} // namespace

VoiceProgramme SynthesiseVoiceProgramme()
{
    const double rate = VoiceProgramme::kSampleRate;
    std::vector<double> line(static_cast<std::size_t>(VoiceProgramme::kSeconds * rate), 0.);
    // A seed other than the default keeps the bursts from opening with the demo's noise. It must
    // not be zero, since xorshift never leaves that state.
    ProgrammeNoise noise(0x2545F491u);
    for (const Syllable& s : kSyllables)
    {
        SingSyllable(line, s, rate);
        if (s.sibilantAfter)
            Sibilant(line, s.start + s.length - 0.02, rate, noise);
    }

    // Peak at -1 dBFS.
    double peak = 0.;
    for (const double x : line)
        peak = std::max(peak, std::fabs(x));
    const double gain = peak > 0. ? 0.8912509381337456 / peak : 1.;
    VoiceProgramme voice;
    voice.samples.resize(line.size());
    for (std::size_t i = 0; i < line.size(); ++i)
        voice.samples[i] = static_cast<float>(line[i] * gain);
    return voice;
}

} // namespace dyx
