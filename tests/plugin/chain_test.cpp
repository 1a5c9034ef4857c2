/*
 * Tests the complete plugin from outside: a driver sets parameters and renders blocks, and the
 * tests compare the output and the readings left after the last block. A driver keeps its settings
 * and signal state between calls, so tests that need a reference run a second driver through the
 * same history. Where two routes must compute the same thing the samples are compared exactly;
 * tolerances are kept for levels and meter readings. The last two tests change parameters from a
 * second thread while blocks render.
 */
#include "tests/support/AllocationCounter.h"
#include "tests/support/PluginDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace dyx
{
namespace
{

using test::PluginDriver;
using test::Ramp;
using test::RmsDb;
using test::Sine;

// The offset that sample i (counted from construction) carries: −1e-15 first, then alternating.
double Offset(std::size_t i)
{
    // The index runs on across blocks and resets. The chain subtracts the offset, so a silent
    // input at sample 0 comes out as +1e-15.
    return (i % 2 == 0) ? -1e-15 : 1e-15;
}

TEST(PluginChain, BypassZeroCopiesInputsExactlyAndReportsNoLatency)
{
    PluginDriver d;
    // Oversampling and compression are on first, so that latency and meter have something to lose:
    // 64 samples and a needle below 0.99. Bypass at 0 must bring both to 0 although the
    // oversampling setting stays on.
    d.Set(kOversampling, 1);
    d.Set(kInput, 30);
    const auto left = Sine(440, 0.9, 2048);
    const auto right = Sine(3000, 0.5, 2048);
    d.Render(left, right);
    EXPECT_EQ(d.plugin.GetLatency(), 64);
    EXPECT_LT(d.plugin.MeterReading(), 0.99);

    d.Set(kBypass, 0);
    const auto out = d.Render(left, right);
    // The vectors are compared exactly, so even the tiny offset of the normal chain must be
    // absent.
    EXPECT_EQ(out.left, left);
    EXPECT_EQ(out.right, right);
    EXPECT_EQ(d.plugin.GetLatency(), 0);
    EXPECT_EQ(d.plugin.MeterReading(), 0.);
    EXPECT_EQ(d.plugin.MeterReadingForEditor(), 0.);
}

TEST(PluginChain, MixZeroGivesTheInputMinusTheOffset)
{
    const auto left = Sine(1000, 0.7, 1000);
    const auto right = Ramp(1000, -0.5, 0.001);
    {
        PluginDriver d;
        d.Set(kMix, 0);
        const auto out = d.Render(left, right, 100);
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ(out.left[i], left[i] - Offset(i)) << i;
            ASSERT_EQ(out.right[i], right[i] - Offset(i)) << i;
        }
    }
    {
        // A new driver starts the offset again at sample 0, as the expected values assume.
        PluginDriver d;
        d.Set(kMix, 0);
        d.Set(kOversampling, 1);
        const auto out = d.Render(left, right, 100);
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            // With oversampling the dry signal is delayed by 64 samples to stay aligned with the
            // wet one. Output 64 therefore carries input 0, and the first 64 outputs hold nothing
            // but the offset.
            const double dryL = i < 64 ? 0. : left[i - 64];
            const double dryR = i < 64 ? 0. : right[i - 64];
            ASSERT_EQ(out.left[i], dryL - Offset(i)) << i;
            ASSERT_EQ(out.right[i], dryR - Offset(i)) << i;
        }
    }
}

TEST(PluginChain, LatencyFollowsOversamplingAtTheEndOfTheBlock)
{
    PluginDriver d;
    const auto x = Sine(100, 0.1, 256);
    d.Render(x, x);
    EXPECT_EQ(d.plugin.GetLatency(), 0);
    d.Set(kOversampling, 1);
    EXPECT_EQ(d.plugin.GetLatency(), 0); // nothing before a block has run
    d.Render(x, x);
    EXPECT_EQ(d.plugin.GetLatency(), 64);
    d.Set(kOversampling, 0);
    d.Render(x, x);
    EXPECT_EQ(d.plugin.GetLatency(), 0);

    d.Set(kOversampling, 1);
    // All channel pointers are null, so a block without frames must not read or write through
    // them.
    double* none[4] = {};
    d.plugin.RenderBlock(none, none, 0); // an empty block still applies the latency rule
    EXPECT_EQ(d.plugin.GetLatency(), 64);
}

TEST(PluginChain, ARatioChangeActsFromTheNextSample)
{
    // Both drivers get the same settings and first half, so their states are identical when only b
    // changes its ratio. Any difference afterwards comes from that change.
    PluginDriver a, b;
    for (PluginDriver* d : {&a, &b})
    {
        d->Set(kInput, 30);
        d->Set(kRatio, 1);
    }
    const auto x = Sine(200, 0.8, 8192);
    const std::vector<double> first(x.begin(), x.begin() + 4096), second(x.begin() + 4096, x.end());
    a.Render(first, first);
    b.Render(first, first);

    b.Set(kRatio, 3);
    const auto outA = a.Render(second, second);
    const auto outB = b.Render(second, second);
    // The first sample after the change must still match exactly; the new ratio shows from the
    // second one on.
    EXPECT_EQ(outA.left[0], outB.left[0]);
    EXPECT_NE(outA.left[1], outB.left[1]);
    EXPECT_LT(std::fabs(outB.left[100]), std::fabs(outA.left[100]) + 1e-12);
}

TEST(PluginChain, HighFrequencyBoostCompressesTrebleHarder)
{
    // Level change from input to output over the second half of the signal, where the first
    // quarter of a second at 44.1 kHz has given the detector time to settle. A more negative
    // result means more reduction. A fresh driver per call keeps the four measurements
    // independent.
    auto reductionDb = [](double frequency, double highFreqDb)
    {
        PluginDriver d;
        d.Set(kInput, 20);
        d.Set(kHighFreq, highFreqDb);
        const auto x = Sine(frequency, 0.25, 22050);
        const auto out = d.Render(x, x);
        return RmsDb(out.left, 11025, 22050) - RmsDb(x, 11025, 22050);
    };
    const double trebleFlat = reductionDb(10000, 0);
    const double trebleBoosted = reductionDb(10000, -10);
    const double midFlat = reductionDb(1000, 0);
    const double midBoosted = reductionDb(1000, -10);
    EXPECT_LT(trebleBoosted, trebleFlat - 3.); // markedly more reduction at 10 kHz
    EXPECT_NEAR(midBoosted, midFlat, 1.);      // little change an octave and more below
    EXPECT_LT(trebleBoosted, midBoosted - 3.);
}

TEST(PluginChain, ResetInstallsTheResetDetectorForOneSample)
{
    PluginDriver d;
    d.Set(kInput, 12);
    d.Set(kRatio, 2);
    d.Set(kAttack, 1.5);
    // A reference into the plugin, so the checks after the render see the updated detector without
    // fetching it again.
    const compressor& c = d.plugin.Compressor();
    // The parameters set above are not in effect yet. The detector still holds its reset values,
    // where the slope of 0.9 is 1 - 1/10 for a ratio of 10.
    EXPECT_EQ(c.ratio, 10.);
    EXPECT_EQ(c.knee, 10.);
    EXPECT_EQ(c.slope, 0.9);
    EXPECT_EQ(c.thresholdDb, 0.);
    // The sign bit is checked because a comparison with 0 cannot tell -0.0 from 0.0.
    EXPECT_TRUE(std::signbit(c.kneeWidthDb));
    // The coefficient falls to 1 % over the attack time: 10 ms at 44.1 kHz are 441 samples, and
    // 0.01^(1/441) applied 441 times gives 0.01.
    EXPECT_EQ(c.attackCoef, std::pow(0.01, 1. / (10. * 44100. * 0.001)));

    const std::vector<double> one = {0.5};
    d.Render(one, one);
    // A single sample is enough to bring in the settings: ratio choice 2 is 8, an input of 12 puts
    // the threshold at -12 dB, and the attack of 1.5 ms replaces the 10 ms.
    EXPECT_EQ(c.ratio, 8.);
    EXPECT_EQ(c.knee, 0.2);
    EXPECT_EQ(c.thresholdDb, -12.);
    EXPECT_EQ(c.attackCoef, std::pow(0.01, 1. / (1.5 * 44100. * 0.001)));
    EXPECT_EQ(c.releaseCoef, std::pow(0.01, 1. / (100. * 44100. * 0.001)));
}

TEST(PluginChain, ResetKeepsTheDryDelayContents)
{
    PluginDriver d;
    d.Set(kMix, 0);
    d.Set(kOversampling, 1);
    const auto ramp = Ramp(200, 1., 1.);
    d.Render(ramp, ramp);
    // The reset moves the delay's position back to slot 0 but leaves the stored samples, so the
    // following 64 silent inputs push them out in slot order.
    d.plugin.ResetProcessing();
    const auto out = d.Render(std::vector<double>(64, 0.), std::vector<double>(64, 0.));
    for (std::size_t k = 0; k < 64; ++k)
    {
        // Sample t was stored in slot t % 64. The 200 inputs end 8 slots into the fourth pass, so
        // slots 0 to 7 hold samples 192 to 199 and slots 8 to 63 still hold 136 to 191. The offset
        // goes on from sample 200, because the reset does not restart its count.
        const std::size_t t = k < 200 % 64 ? 192 + k : 128 + k; // last input stored in slot k
        ASSERT_EQ(out.left[k], ramp[t] - Offset(200 + k)) << k;
    }
}

TEST(PluginChain, AnySplitIntoBlocksGivesTheSameSamples)
{
    const auto left = Sine(150, 0.9, 6000);
    const auto right = Sine(2300, 0.6, 6000);
    // Renders the whole signal in pieces, going through the given sizes again and again until the
    // input is used up. No piece exceeds 512 frames, so the block limit passed to the driver does
    // not split them further.
    auto render = [&](int oversampling, const std::vector<int>& blocks)
    {
        PluginDriver d;
        d.Set(kInput, 24);
        d.Set(kRatio, 1);
        d.Set(kOversampling, oversampling);
        d.Set(kInterstage, 1);
        PluginDriver::Output out{{}, {}};
        std::size_t start = 0;
        for (std::size_t b = 0; start < left.size(); ++b)
        {
            // The last piece is cut to what is left: 6000 frames in blocks of 512 end with one of
            // 368.
            const std::size_t n = std::min<std::size_t>(blocks[b % blocks.size()], left.size() - start);
            const std::vector<double> l(left.begin() + start, left.begin() + start + n);
            const std::vector<double> r(right.begin() + start, right.begin() + start + n);
            const auto part = d.Render(l, r, 512);
            out.left.insert(out.left.end(), part.left.begin(), part.left.end());
            out.right.insert(out.right.end(), part.right.begin(), part.right.end());
            start += n;
        }
        return out;
    };
    for (int oversampling : {0, 1})
    {
        // Blocks of one frame are the hardest case, since everything must survive between calls.
        // The uneven list puts the boundaries at changing positions.
        const auto whole = render(oversampling, {512});
        const auto single = render(oversampling, {1});
        const auto uneven = render(oversampling, {7, 300, 1, 129, 64});
        EXPECT_EQ(whole.left, single.left);
        EXPECT_EQ(whole.right, single.right);
        EXPECT_EQ(whole.left, uneven.left);
        EXPECT_EQ(whole.right, uneven.right);
    }
}

TEST(PluginChain, DefaultSettingsApplyNoGainReduction)
{
    PluginDriver d;
    const auto x = Sine(100, 1.0, 8192);
    d.Render(x, x);
    // Exactly 0 even for a full-scale sine, whereas the needle only comes close to 1 because it
    // follows the gain with a delay.
    EXPECT_EQ(d.plugin.LastGainReductionDb(), 0.);
    EXPECT_NEAR(d.plugin.MeterReading(), 1., 1e-4);
}

TEST(PluginChain, ExternalSidechainDrivesTheDetector)
{
    const auto quiet = Sine(300, 0.01, 8192);
    const auto loud = Sine(300, 0.9, 8192);
    const std::vector<double> silence(8192, 0.);

    PluginDriver keyed;
    keyed.Set(kInput, 30);
    keyed.Set(kSidechain, 1);
    // The main input is 39 dB below the key and the key sits in one side-chain channel only, so
    // this also shows that one channel is enough to trigger the detector.
    keyed.Render(quiet, quiet, 512, loud, silence);
    EXPECT_LT(keyed.plugin.LastGainReductionDb(), -6.);

    PluginDriver unkeyed; // no source connected: the side-chain reads silence
    unkeyed.Set(kInput, 30);
    unkeyed.Set(kSidechain, 1);
    // A loud main input with a silent key must cause no reduction at all. Both interstage settings
    // are tried, so neither may let the main signal into the detector.
    for (int interstage : {0, 1})
    {
        unkeyed.Set(kInterstage, interstage);
        unkeyed.Render(loud, loud, 512, silence, silence);
        EXPECT_EQ(unkeyed.plugin.LastGainReductionDb(), 0.);
    }
}

TEST(PluginChain, SidechainIsLeftUnreadOnlyForBlocksThatIgnoreIt)
{
    PluginDriver d;
    // Clears bits 0 and 1, the two main inputs, and leaves the bits from 2 upwards for the
    // side-chain slots.
    const std::uint32_t sidechainSlots = ~std::uint32_t{3};
    EXPECT_EQ(d.plugin.UnreadInputSlots(), sidechainSlots);
    d.Set(kSidechain, 1);
    EXPECT_EQ(d.plugin.UnreadInputSlots(), 0u);

    // A block renders with the answer given for it, even when Sidechain changes in between: the
    // side-chain buffers it was told to leave alone were never filled.
    const auto x = Sine(300, 0.5, 512);
    const auto key = Sine(1000, 0.9, 512);
    PluginDriver reference;
    reference.Set(kInput, 30);
    const auto expected = reference.Render(x, x, 512);
    d.Set(kInput, 30);
    d.Set(kSidechain, 0);
    // This call is more than a query: its answer is held for the next block. Changing Sidechain
    // afterwards must not make that block read the key, so it has to equal the reference, which
    // never had the side-chain on.
    EXPECT_EQ(d.plugin.UnreadInputSlots(), sidechainSlots);
    d.Set(kSidechain, 1);
    const auto pinned = d.Render(x, x, 512, key, key);
    EXPECT_EQ(pinned.left, expected.left);
    EXPECT_EQ(pinned.right, expected.right);

    // Without a fresh answer the next block reads the parameter itself, and the key drives it.
    const auto unkeyed = reference.Render(x, x, 512);
    // The held answer was used up by the previous block. Both drivers have the same history up to
    // here, so the difference can only come from the key.
    const auto keyed = d.Render(x, x, 512, key, key);
    EXPECT_NE(keyed.left, unkeyed.left);
}

TEST(PluginChain, NeedleFollowsTheGainAndIsClampedForTheEditor)
{
    PluginDriver d;
    d.Set(kInput, 40);
    d.Set(kRatio, 3);
    const auto x = Sine(200, 0.5, 44100);
    d.Render(x, x);
    // Converts decibels into the linear gain that the needle shows: -20 dB would be 0.1. The wide
    // tolerance allows for the needle trailing the gain.
    const double gain = std::pow(10., d.plugin.LastGainReductionDb() / 20.);
    EXPECT_LT(d.plugin.MeterReading(), 0.5);
    EXPECT_NEAR(d.plugin.MeterReading(), gain, 0.1);
    EXPECT_GE(d.plugin.MeterReadingForEditor(), 0.);
    EXPECT_LE(d.plugin.MeterReadingForEditor(), 1.);

    // The lower bound is not the concern here. The raw reading may end slightly above 1, while the
    // editor's value must stop there.
    PluginDriver idle; // with no reduction the follower dithers around 1 and may pass it
    idle.Render(std::vector<double>(4410, 0.), std::vector<double>(4410, 0.));
    EXPECT_NEAR(idle.plugin.MeterReading(), 1., 1e-5);
    EXPECT_LE(idle.plugin.MeterReadingForEditor(), 1.);
}

TEST(PluginChain, RecoversFromNonFiniteInputAfterOneBlock)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf})
    {
        for (int oversampling : {0, 1})
        {
            PluginDriver d;
            d.Set(kInput, 20);
            d.Set(kOversampling, oversampling);
            auto x = Sine(500, 0.5, 512);
            // One bad sample in both channels is enough to spoil any state that feeds back on
            // itself, such as filters and the detector.
            x[100] = bad;
            d.Render(x, x);
            const auto clean = Sine(500, 0.5, 2048);
            // The clean signal must come out finite from its very first sample, so no leftover of
            // the bad block may reach it through the delay or the filters.
            const auto out = d.Render(clean, clean);
            for (std::size_t i = 0; i < out.left.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]))
                    << "sample " << i << " after " << bad << ", oversampling " << oversampling;
            }
            // Finite output alone could also come from a detector that has stopped reacting, so
            // some reduction is required too.
            EXPECT_LT(d.plugin.LastGainReductionDb(), -1.); // the detector works again
        }
    }
}

TEST(PluginChain, RenderingDoesNotAllocate)
{
    PluginDriver d;
    d.Set(kInput, 24);
    d.Set(kOversampling, 1);
    d.Set(kInterstage, 1);
    const auto x = Sine(100, 0.8, 512);
    std::vector<double> outL(512), outR(512);
    // RenderBlock takes pointers to non-const, hence the casts. All four inputs share one buffer.
    double* in[4] = {const_cast<double*>(x.data()), const_cast<double*>(x.data()),
                     const_cast<double*>(x.data()), const_cast<double*>(x.data())};
    double* out[2] = {outL.data(), outR.data()};
    // One block runs before counting starts, so anything set up by the first render is left out of
    // the count. RenderBlock is called directly because the driver's Render returns new vectors,
    // which would allocate.
    d.plugin.RenderBlock(in, out, 512);
    test::AllocationCounter counter;
    for (int b = 0; b < 8; ++b)
    {
        // Switching on every block exercises both directions of the latency change, and Bypass is
        // off for blocks 0, 3 and 6, so the pass-through is counted as well.
        d.Set(kOversampling, b % 2); // latency changes report from the audio thread too
        d.Set(kBypass, b % 3 == 0 ? 0 : 1);
        d.plugin.RenderBlock(in, out, 512);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(PluginChainThreaded, ParameterChangesWhileRendering)
{
    PluginDriver d;
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int k = 0; !done.load(); ++k)
            {
                // The remainders keep the values in range while the settings change in different
                // rhythms, so many combinations turn up. The attack, for example, runs from 0.1 to
                // 1.9.
                d.Set(kInput, k % 60);
                d.Set(kRatio, k % 4);
                d.Set(kOversampling, k % 2);
                d.Set(kMix, k % 101);
                d.Set(kBypass, k % 5 == 0 ? 0 : 1);
                d.Set(kAttack, 0.1 + (k % 19) * 0.1);
            }
        });
    const auto x = Sine(100, 0.8, 256);
    bool finite = true;
    for (int b = 0; b < 400; ++b)
    {
        const auto out = d.Render(x, x, 256);
        // The result is collected and checked after the join. A fatal assertion in here would
        // leave the function with the thread still joinable, and its destructor would end the
        // program.
        for (double v : out.left)
            finite = finite && std::isfinite(v);
        (void)d.plugin.MeterReadingForEditor();
    }
    // Must come before the join, as the host loop ends only when it sees this flag.
    done = true;
    host.join();
    EXPECT_TRUE(finite);
}

// Bypass is read for every frame: flipped by a host thread while blocks render, each frame of a
// block that ran the chain is either the input (the frame read Bypass as off) or exactly what an
// instance with Bypass on throughout gives (Bypass changes no state the outputs depend on). A
// block that read Bypass as off at its start is a pass-through and leaves the chain as it was; it
// publishes a meter reading of exactly 0, which a block that ran the chain never does.
TEST(PluginChainThreaded, BypassFlippedWhileRenderingSwitchesFrameByFrame)
{
    for (int oversampling : {0, 1})
    {
        PluginDriver flipped;
        // Never has Bypass changed, so it gives the chain's output for each frame. It has to be
        // fed the same chain blocks as the other driver to stay in the same state.
        PluginDriver steady;
        for (PluginDriver* d : {&flipped, &steady})
        {
            d->Set(kInput, 30);
            d->Set(kRatio, 1);
            d->Set(kOversampling, oversampling);
            d->Set(kMix, 70);
        }
        std::atomic<bool> done{false};
        std::thread host(
            [&]
            {
                for (int k = 0; !done.load(); ++k)
                    flipped.Set(kBypass, k % 2);
            });
        constexpr int kBlock = 256;
        constexpr int kDistinctBlocks = 600;
        // Noise makes it unlikely that the chain's output happens to equal the input, which would
        // hide which of the two a frame carries.
        const std::vector<double> x = test::UniformNoise(kBlock * kDistinctBlocks, 0.8, 31);
        bool allMatch = true;
        // Frames of chain blocks that read Bypass as off (their output is the input, not the
        // chain's): the blocks go on until some have been seen, as the host thread is scheduled.
        int framesReadOff = 0;
        // Runs at least 600 blocks and up to 60000 if no switched frame has been seen yet, and
        // stops at the first mismatch. The noise repeats after 600 blocks while both chains carry
        // on from their current state.
        for (int b = 0; b < 100 * kDistinctBlocks && allMatch && (b < kDistinctBlocks || framesReadOff == 0);
             ++b)
        {
            const auto first = x.begin() + (b % kDistinctBlocks) * kBlock;
            const std::vector<double> block(first, first + kBlock);
            const auto out = flipped.Render(block, block, kBlock);
            // A pass-through block did not advance the chain, so the steady driver must skip it
            // too; rendering it there would put the two out of step for good.
            if (flipped.plugin.MeterReading() == 0.)
                continue;
            const auto reference = steady.Render(block, block, kBlock);
            for (int i = 0; i < kBlock; ++i)
            {
                const auto at = static_cast<std::size_t>(i);
                // Both channels are judged together: a frame with the input on the left and the
                // chain's output on the right matches neither case and fails.
                const bool passed = out.left[at] == block[at] && out.right[at] == block[at];
                const bool chain = out.left[at] == reference.left[at] && out.right[at] == reference.right[at];
                allMatch = allMatch && (passed || chain);
                // A frame that fits both cases proves nothing about Bypass and is not counted.
                framesReadOff += passed && !chain ? 1 : 0;
            }
        }
        done = true;
        host.join();
        EXPECT_TRUE(allMatch) << "oversampling " << oversampling;
        EXPECT_GT(framesReadOff, 0) << "oversampling " << oversampling;
    }
}

} // namespace
} // namespace dyx
