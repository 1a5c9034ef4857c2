#pragma once

// The signals the tests and the benchmarks feed the plug-in. Several suites hold bit-exact
// expectations on what these produce, so every formula keeps its operation order and rounding:
// a change here changes those expectations.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace dyx::test
{

// Frame i of a sine at `sampleRate`: amplitude * sin(2 pi f i / rate), the phase computed from the
// frame index.
inline double SineSample(double frequency, double amplitude, double i, double sampleRate)
{
    return amplitude * std::sin(2. * M_PI * frequency * i / sampleRate);
}

// The same sine at time t in seconds (t = i / rate, rounded first: not the same bits as SineSample).
inline double SineAtTime(double frequency, double amplitude, double t)
{
    return amplitude * std::sin(2. * M_PI * frequency * t);
}

std::vector<double> Sine(double frequency, double amplitude, int frames, double sampleRate = 44100.);
// Each sample computed in double and rounded to float once, as a host's 32-bit buffer holds it.
std::vector<float> SineFloat(double frequency, double amplitude, int frames, double sampleRate);
std::vector<double> Ramp(int frames, double start, double step);

// A sine sounding through every odd period of `period` frames and silent through the even ones
// (silence first), so that a side-chain keys on and off.
std::vector<float> GatedSine(double frequency, double amplitude, int period, int frames, double sampleRate);

// Programme a compressor has work on: a tone per channel (220 Hz, then 110 Hz higher each)
// swelling from 0.05 by `slope` per second, 0.3 louder between `burstFrom` and `burstTo` seconds.
struct Swell
{
    double slope;
    double burstFrom;
    double burstTo;
};
std::vector<std::vector<float>> SwellingTones(int channels, int frames, double sampleRate,
                                              const Swell& swell);

// Uniform noise in [-amplitude, amplitude) from a Mersenne Twister seeded with `seed`.
template <typename T> std::vector<T> UniformNoise(int length, T amplitude, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<T> dist(-amplitude, amplitude);
    std::vector<T> samples(static_cast<std::size_t>(length));
    for (T& s : samples)
        s = dist(rng);
    return samples;
}

// A linear congruential generator's noise, the same on every platform and library: 24 bits of
// each step, uniform in [-1, 1). Exact in float as well as in double.
class LcgNoise
{
public:
    explicit LcgNoise(std::uint32_t seed) : mState(seed) {}

    double Next()
    {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<double>(mState >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t mState;
};

} // namespace dyx::test
