/*
 * Plays sine tones through a plug-in instance and reads back what it did to them. The constructor
 * configures the host once; Hold and BurstReduction then both work through Render, which makes the
 * tone block by block and can collect one gain reduction reading after each block. The plug-in's
 * state carries over from call to call, so a reading can depend on the tones played before it, and
 * the caller has to hold a tone long enough for the plug-in to settle.
 */
#include "app/curves/ChainProbe.h"

#include "app/console/Console.h"
#include "app/render/PluginSetup.h"
#include "framework/IPlugInstance.h"
#include "plugin/DYXConfig.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <sstream>

namespace dyx
{

namespace
{

// The probe's own settings are in range by construction; a warning about them would only repeat
// what the settings instance already said about the user's.
void Configure(PluginHost& host, const std::vector<std::uint8_t>& chunk, const std::vector<std::string>& sets)
{
    host.SetChunk(chunk);
    // The curves show what DYX does while it runs, also when the settings have it switched off.
    std::vector<std::string> running{SetText(host.Plugin(), kBypass, 1.)};
    running.insert(running.end(), sets.begin(), sets.end());
    std::ostringstream ignored;
    Console quiet(ignored, ignored, true, false);
    ApplyAssignments(host, running, quiet);
}

// Hold averages one reading per block: 0.05 s at 48 kHz is 2400 frames, so 75 readings.
constexpr int kSteadyBlock = 32;

} // namespace

ChainProbe::ChainProbe(const std::vector<std::uint8_t>& chunk, const std::vector<std::string>& sets)
    : mHost(2, kSampleRate)
{
    Configure(mHost, chunk, sets);
}

double ChainProbe::Value(int index) const
{
    return mHost.Plugin().GetParam(index)->GetValue();
}

void ChainProbe::Render(const Tone& tone, bool on, std::int64_t frames, int block,
                        std::vector<double>* reductions, double* outputPower)
{
    const std::size_t size = static_cast<std::size_t>(block);
    mTone.resize(size);
    mOutputLeft.resize(size);
    mOutputRight.resize(size);
    const double amplitude = on ? std::pow(10., tone.levelDb / 20.) : 0.;
    const double step = tone.frequency / kSampleRate;
    for (std::int64_t done = 0; done < frames; done += block)
    {
        const int n = static_cast<int>(std::min<std::int64_t>(block, frames - done));
        for (int i = 0; i < n; ++i)
        {
            mTone[static_cast<std::size_t>(i)] =
                static_cast<float>(amplitude * std::sin(2. * std::numbers::pi * mPhase));
            mPhase += step;
            // The phase stays within one cycle, so adding the small step keeps its precision in
            // long runs; it advances during silence too.
            mPhase -= std::floor(mPhase);
        }
        const float* inputs[2] = {mTone.data(), mTone.data()};
        float* outputs[2] = {mOutputLeft.data(), mOutputRight.data()};
        mHost.Render(inputs, outputs, n, mTone.data());
        if (reductions)
            reductions->push_back(mHost.Plugin().LastGainReductionDb());
        // Adds to the caller's sum, which has to start at zero; only the left output counts.
        if (outputPower)
            for (int i = 0; i < n; ++i)
                *outputPower += static_cast<double>(mOutputLeft[static_cast<std::size_t>(i)]) *
                                mOutputLeft[static_cast<std::size_t>(i)];
    }
}

ToneReading ChainProbe::Hold(const Tone& tone, double seconds, double measureSeconds)
{
    // Whole periods only, since a cut-off one would skew the mean square: at 19.7 Hz, 0.05 s is
    // 0.98 of a period and becomes one, 2438 frames.
    const double periods = std::ceil(measureSeconds * tone.frequency);
    const auto measured = static_cast<std::int64_t>(std::llround(periods / tone.frequency * kSampleRate));
    // Never less than the measured stretch, so the unmeasured lead-in below cannot be negative.
    const auto total = std::max(static_cast<std::int64_t>(std::llround(seconds * kSampleRate)), measured);
    Render(tone, true, total - measured, kSteadyBlock, nullptr, nullptr);

    std::vector<double> reductions;
    double power = 0.;
    Render(tone, true, measured, kSteadyBlock, &reductions, &power);
    ToneReading reading;
    double sum = 0.;
    for (double r : reductions)
        sum += r;
    reading.gainReductionDb = reductions.empty() ? 0. : sum / static_cast<double>(reductions.size());
    // With no frames measured this is 0/0, a NaN, which fails the test below and reads as -200,
    // like silence.
    const double meanSquare = power / static_cast<double>(measured);
    // A sine's peak is sqrt(2) times its RMS: 0 dB is a full-scale sine, as for the input.
    reading.outputDb = meanSquare > 0. ? 10. * std::log10(2. * meanSquare) : -200.;
    return reading;
}

std::vector<double> ChainProbe::BurstReduction(const Tone& tone, double onset, double length, double total)
{
    // One frame per block: the reading after each block is then the gain reduction of every sample.
    std::vector<double> reductions;
    const auto frames = [](double seconds)
    { return static_cast<std::int64_t>(std::llround(seconds * kSampleRate)); };
    // The lengths are differences of rounded end points, so the three parts add up to exactly the
    // rounded total: for MeasureBurst, 2400, 24000 and 50400 make 76800.
    const std::int64_t before = frames(onset);
    const std::int64_t during = frames(onset + length) - before;
    const std::int64_t after = frames(total) - before - during;
    mPhase = 0.;
    Render(tone, false, before, 1, &reductions, nullptr);
    Render(tone, true, during, 1, &reductions, nullptr);
    Render(tone, false, after, 1, &reductions, nullptr);
    return reductions;
}

std::string SetText(const IPlugInstance& plugin, int index, double value)
{
    std::ostringstream text;
    // Seventeen significant digits are enough to bring back the same double when the text is
    // parsed.
    text.precision(17);
    text << plugin.GetParam(index)->GetName() << '=' << value;
    return text.str();
}

} // namespace dyx
