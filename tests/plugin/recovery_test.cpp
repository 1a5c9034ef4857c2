// Garbage from the host must not outlive the block it arrived in: after a huge but finite sample
// (or a NaN) the output is finite again from the next block on, while signals a studio can produce,
// even 60 dB above full scale, never make the end-of-block check clear anything.

#include "tests/support/PluginDriver.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace dyx
{
namespace
{

using test::PluginDriver;
using test::Sine;

struct Settings
{
    const char* name;
    int oversampling;
    int sidechain; // 1 with a silent external side-chain: no gain reduction, the loudest output
    double mix;
};

// Output at its +30 dB top in every case, so that whatever is left in the chain is amplified most.
const Settings kSettings[] = {
    {"base rate, internal side-chain", 0, 0, 100.},
    {"base rate, silent side-chain", 0, 1, 100.},
    {"oversampled, internal side-chain", 1, 0, 100.},
    {"oversampled, silent side-chain, half dry", 1, 1, 50.},
};

void Apply(PluginDriver& d, const Settings& s)
{
    d.Set(kOutput, 30.);
    d.Set(kInput, 20.);
    d.Set(kOversampling, s.oversampling);
    d.Set(kSidechain, s.sidechain);
    d.Set(kMix, s.mix);
}

std::size_t FirstNonFinite(const PluginDriver::Output& out)
{
    for (std::size_t i = 0; i < out.left.size(); ++i)
    {
        if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i]))
            return i;
    }
    return out.left.size();
}

TEST(PluginRecovery, AfterAHugeSampleTheOutputIsFiniteFromTheNextBlockOn)
{
    const double kGarbage[] = {
        1e6, 1e10, 1e20, 1e30, FLT_MAX, -FLT_MAX, std::numeric_limits<double>::quiet_NaN()};
    for (const Settings& s : kSettings)
    {
        for (const int block : {1, 16, 100, 512})
        {
            for (const double garbage : kGarbage)
            {
                SCOPED_TRACE(testing::Message()
                             << s.name << ", blocks of " << block << ", sample " << garbage);
                PluginDriver d;
                Apply(d, s);
                d.Render(Sine(440., 0.5, 2048), Sine(440., 0.5, 2048), block);

                // The garbage in the middle of one block (the only frame of a one-frame block).
                std::vector<double> bad = Sine(440., 0.5, block);
                bad[static_cast<std::size_t>(block / 2)] = garbage;
                d.Render(bad, bad, block);

                const auto clean = Sine(440., 0.5, 8192);
                const PluginDriver::Output out = d.Render(clean, clean, block);
                EXPECT_EQ(FirstNonFinite(out), out.left.size());
            }
        }
    }
}

TEST(PluginRecovery, AHugeSampleOnTheExternalSidechainLeavesTheDetectorWorking)
{
    PluginDriver d;
    d.Set(kSidechain, 1);
    d.Set(kInput, 30.);
    d.Set(kHighFreq, -10.);
    d.Set(kMidGain, 6.);
    const auto x = Sine(440., 0.5, 512);
    auto key = Sine(440., 0.5, 512);
    key[200] = FLT_MAX;
    d.Render(x, x, 512, key, key);

    const auto clean = Sine(440., 0.5, 22050);
    const auto out = d.Render(clean, clean, 512, clean, clean);
    EXPECT_EQ(FirstNonFinite(out), out.left.size());
    // Half a second later the detector reads the key again: the 0.5 sine against a -30 dB threshold.
    EXPECT_LT(d.plugin.LastGainReductionDb(), -10.);
    EXPECT_GT(d.plugin.LastGainReductionDb(), -40.);
}

// Loud programme material as a careless mix can bring: peaks 60 dB above full scale.
std::vector<std::vector<double>> LoudSignals(double sampleRate, int frames)
{
    constexpr double kPeak = 1000.;
    const std::vector<double> noise = test::UniformNoise(frames, kPeak, 7);
    std::vector<double> nyquist(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < nyquist.size(); ++i)
        nyquist[i] = i % 2 ? -kPeak : kPeak;
    std::vector<double> step(static_cast<std::size_t>(frames), 0.);
    std::fill(step.begin() + frames / 4, step.end(), kPeak);
    std::vector<double> bursts(static_cast<std::size_t>(frames), 0.);
    for (std::size_t i = 0; i < bursts.size(); i += 997)
        bursts[i] = i % 2 ? -kPeak : kPeak;
    return {noise,
            nyquist,
            step,
            bursts,
            Sine(5., kPeak, frames, sampleRate),
            Sine(20., kPeak, frames, sampleRate),
            Sine(9000., kPeak, frames, sampleRate)};
}

TEST(PluginRecovery, LoudButSaneSignalsNeverTriggerTheRecovery)
{
    for (const double rate : {22050., 44100., 96000., 768000.})
    {
        const auto signals = LoudSignals(rate, 24000);
        for (const int oversampling : {0, 1})
        {
            for (std::size_t k = 0; k < signals.size(); ++k)
            {
                SCOPED_TRACE(testing::Message()
                             << rate << " Hz, oversampling " << oversampling << ", signal " << k);
                PluginDriver d(rate);
                d.Set(kOversampling, oversampling);
                d.Set(kOutput, 30.);
                d.Set(kHighFreq, -10.);
                d.Set(kMidFreq, 10000.);
                d.Set(kMidGain, 6.);
                d.Set(kInterstage, static_cast<double>(k % 2));
                d.Set(kInput, 60.);
                d.Set(kRatio, 3.);
                const auto& x = signals[k];
                const auto& other = signals[(k + 1) % signals.size()];
                d.Render(x, other, 333);
                // And the same material as an external key.
                d.Set(kSidechain, 1.);
                d.Render(other, x, 512, x, other);
                EXPECT_EQ(d.plugin.StateRecoveries(), 0u);
            }
        }
    }
}

} // namespace
} // namespace dyx
