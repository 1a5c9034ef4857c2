/*
 * Fills buffers of a given length, computing each sample from its frame index and not from the
 * sample before, so rounding errors do not accumulate along the signal. Frame counts must not be
 * negative, as they are cast to an unsigned size.
 */
#include "tests/support/TestSignals.h"

namespace dyx::test
{

std::vector<double> Sine(double frequency, double amplitude, int frames, double sampleRate)
{
    std::vector<double> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = SineSample(frequency, amplitude, i, sampleRate);
    return x;
}

std::vector<float> SineFloat(double frequency, double amplitude, int frames, double sampleRate)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<float>(SineSample(frequency, amplitude, i, sampleRate));
    return x;
}

std::vector<double> Ramp(int frames, double start, double step)
{
    std::vector<double> x(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[static_cast<std::size_t>(i)] = start + step * i;
    return x;
}

std::vector<float> GatedSine(double frequency, double amplitude, int period, int frames, double sampleRate)
{
    std::vector<float> x(static_cast<std::size_t>(frames), 0.f);
    // With a period of 100, frames 0 to 99 stay silent and 100 to 199 sound. The phase runs on
    // through the silence, so a tone may start in mid-cycle. The period must not be 0.
    for (int i = 0; i < frames; ++i)
        if ((i / period) % 2)
            x[static_cast<std::size_t>(i)] =
                static_cast<float>(SineSample(frequency, amplitude, i, sampleRate));
    return x;
}

std::vector<std::vector<float>> SwellingTones(int channels, int frames, double sampleRate, const Swell& swell)
{
    std::vector<std::vector<float>> x(static_cast<std::size_t>(channels),
                                      std::vector<float>(static_cast<std::size_t>(frames)));
    for (int i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        // All channels share this level. With slope 0.1 and a burst from 0.5 to 1, t = 0.7 gives
        // 0.05 + 0.07 + 0.3 = 0.42; both burst limits are exclusive.
        const double level = 0.05 + swell.slope * t + ((t > swell.burstFrom && t < swell.burstTo) ? 0.3 : 0.);
        for (int c = 0; c < channels; ++c)
            x[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                static_cast<float>(SineAtTime(220. + 110. * c, level, t));
    }
    return x;
}

} // namespace dyx::test
