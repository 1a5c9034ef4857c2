/*
 * Plays scripted sequences of blocks through the plugin twice, once per chain path, and compares
 * the two recordings. A scenario lists its blocks with the changes made before each; Render plays
 * it on a fresh driver and records the samples plus one set of readings per block. The
 * parameterised test runs each scenario at three SIMD levels. The level is set outside the plugin
 * instance, so the fixture selects it before rendering and restores it afterwards. Settings and
 * signal state carry over from block to block, so the order of blocks is part of a scenario.
 */
#include "dsp/HalfbandDots.h"
#include "tests/support/PluginDriver.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// The phased chain (sequential stages sample by sample, then the gain stage in passes over the
// block, half-band sums in SIMD lanes) against the plain per-sample chain: every output sample,
// the meter, the gain reduction and the latency after every block must be identical to the bit,
// at every SIMD level the processor has.

namespace dyx
{
namespace
{

using test::PluginDriver;

// One call of RenderBlock with what happens just before it: first the reset, then the parameters
// in their listed order, then the poisoned frames. A count of zero or below adds no frames to the
// signal, but the call is still made with that count.
struct Block
{
    int frames;
    // Parameter index and value. A setting stays in force for the following blocks until one of
    // them changes it.
    std::vector<std::pair<int, double>> params = {};
    bool reset = false;
    // Frames (within the block) whose main inputs are replaced by a non-finite value.
    std::vector<int> poisoned = {};
};

struct Scenario
{
    // Becomes part of the test name, so it must be unique and use only letters, digits and
    // underscores, as GoogleTest demands. The last test also finds its scenario by this name.
    const char* name;
    std::vector<Block> blocks;
};

// Goes through the list of sizes once per round: {1, 2, 3} with 120 rounds makes 360 blocks and
// 720 frames. Only the first block carries settings, which then hold for the rest. There must be
// at least one size and one round, since the first block is accessed unconditionally.
std::vector<Block> Repeated(const std::vector<int>& sizes, int rounds,
                            std::vector<std::pair<int, double>> first)
{
    std::vector<Block> blocks;
    for (int r = 0; r < rounds; ++r)
        for (int n : sizes)
            blocks.push_back(Block{n});
    blocks.front().params = std::move(first);
    return blocks;
}

// The first block of every scenario sets these. They drive the gain stage hard enough for the
// reduction of more than 1 dB that the comparison asks for at its end.
const std::vector<std::pair<int, double>> kCompressing = {{kInput, 30}, {kRatio, 2}, {kAttack, 0.3}};

// Appends rather than replaces. Render sets the pairs in order, so a later one wins: adding
// {kRatio, 3} to the base sets the ratio to 2 and then to 3. The base is taken by value and stays
// unchanged.
std::vector<std::pair<int, double>> With(std::vector<std::pair<int, double>> params,
                                         const std::vector<std::pair<int, double>>& more)
{
    params.insert(params.end(), more.begin(), more.end());
    return params;
}

const std::vector<Scenario>& Scenarios()
{
    // Blocks written in braces give frames, settings, reset and poisoned frames in that order:
    // {511, {}, false, {0, 200, 510}} is a block of 511 frames with three of them poisoned. Sizes
    // such as 511, 512 and 513 sit on either side of a slice boundary, and 4096 is eight times
    // 512. For kBypass, 0 is the pass-through and 1 runs the chain.
    static const std::vector<Scenario> scenarios = {
        {"BaseRateSmallBlocks", Repeated({1, 2, 3}, 120, kCompressing)},
        {"BaseRateAroundTheSlice",
         Repeated({511, 512, 513, 4096, 255, 256, 257, 11, 12, 13, 14, 15, 16, 17, 18}, 1, kCompressing)},
        // The gain computer takes a slice's frames in small groups: slices of one to nine frames,
        // and blocks just past a full slice, leave every count of frames after the whole groups.
        {"BaseRateGroupRemainders", Repeated({1, 2, 3, 4, 5, 6, 7, 8, 9, 516, 518, 520}, 8, kCompressing)},
        {"OversampledSmallBlocks", Repeated({1, 2, 3}, 120, With(kCompressing, {{kOversampling, 1}}))},
        {"OversampledAroundTheSlice", Repeated({511, 512, 513, 4096, 7, 8, 9, 255, 256, 257}, 1,
                                               With(kCompressing, {{kOversampling, 1}, {kMix, 60}}))},
        {"InterstageExternalSidechain",
         Repeated({511, 513, 4096, 1, 2, 3, 16, 17, 18}, 1,
                  With(kCompressing, {{kInterstage, 1}, {kSidechain, 1}, {kRatio, 3}}))},
        {"InterstageOversampled",
         Repeated({4096, 513, 3, 511}, 1, With(kCompressing, {{kInterstage, 1}, {kOversampling, 1}}))},
        {"ParametersChangeBetweenBlocks",
         {{511, kCompressing},
          {513, {{kInput, 12}, {kRatio, 0}, {kRelease, 27}}},
          {3, {{kAttack, 2}, {kMix, 35}, {kOutput, -8}}},
          {4096, {{kRatio, 3}, {kInput, 55}, {kHighpass, 400}, {kMidGain, -6}, {kHighFreq, -10}}},
          {2, {{kMidFreq, 9000}, {kMidGain, 6}, {kInterstage, 1}}},
          {600, {{kSidechain, 1}, {kRelease, 572}}},
          {1, {{kSidechain, 0}, {kInput, 0}}},
          {700, {{kInput, 40}}}}},
        {"BypassBetweenBlocks",
         {{511, With(kCompressing, {{kOversampling, 1}})},
          {513, {{kBypass, 0}}},
          {1, {{kBypass, 1}}},
          {2, {{kBypass, 0}}},
          {4096, {{kBypass, 1}}},
          {3, {{kBypass, 0}, {kOversampling, 0}}},
          {700, {{kBypass, 1}}}}},
        {"OversamplingToggledMidStream",
         {{513, kCompressing},
          {511, {{kOversampling, 1}}},
          {300, {{kOversampling, 0}}},
          {1, {{kOversampling, 1}}},
          {2, {{kOversampling, 0}}},
          {3, {{kOversampling, 1}}},
          {4096, {}},
          {257, {{kOversampling, 0}}},
          {900, {{kOversampling, 1}, {kMix, 80}}}}},
        {"MixOutputAndBypassInOddBlocks",
         {{5, With(kCompressing, {{kMix, 60}, {kOutput, -5}})},
          {7, {{kBypass, 0}}},
          {255, {{kBypass, 1}}},
          {1, {{kOversampling, 1}}},
          {257, {{kMix, 25}}},
          {3, {{kBypass, 0}}},
          {513, {{kBypass, 1}, {kOutput, 6}}},
          {9, {{kOversampling, 0}}},
          {4095, {}}}},
        {"ResetAndEmptyBlocks",
         {{700, With(kCompressing, {{kOversampling, 1}})},
          {0},
          {-5},
          {513, {}, true},
          {1, {}, true},
          {4096}}},
        {"NonFiniteInputRecovery",
         {{513, With(kCompressing, {{kOversampling, 1}})},
          {511, {}, false, {0, 200, 510}},
          {4096},
          {300, {{kOversampling, 0}}, false, {17}},
          {1000},
          {3, {{kOversampling, 1}}, false, {1}},
          {2048}}},
    };
    return scenarios;
}

// Main and side-chain channels jump between silence, whispers and levels past full scale every
// 301 frames, so that the detector attacks and releases and both gain branches run.
std::vector<std::vector<double>> Signals(int frames)
{
    // Eight levels of 301 frames each repeat after 2408 frames.
    static const double levels[] = {0.5, 0.0, 0.001, 3.0, 0.05, 1.0, 0.0, 0.2};
    std::vector<std::vector<double>> s(4, std::vector<double>(static_cast<std::size_t>(frames)));
    // The fixed seed gives both renderings of a scenario the same input; without that, comparing
    // bits would mean nothing.
    test::LcgNoise noise(12345u);
    for (int i = 0; i < frames; ++i)
    {
        const double level = levels[(i / 301) % 8];
        for (int c = 0; c < 4; ++c)
        {
            const double hiss = noise.Next();
            // The four channels carry 90, 790, 1490 and 2190 Hz, so swapping two of them changes
            // the result.
            const double tone = std::sin(2 * M_PI * (90. + 700. * c) * i / 44100.);
            // The side-chain runs three levels ahead of the main input: while the main channels
            // are at 0.5, it is at 3.0. A path that listened to the wrong pair would reduce at
            // different times.
            const double channelLevel = c < 2 ? level : levels[(i / 301 + 3) % 8];
            s[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
                channelLevel * (0.6 * tone + 0.4 * hiss);
        }
    }
    return s;
}

// The outputs hold one entry per frame, the other three vectors one per block, empty blocks
// included, so they can be indexed by the block's place in the scenario.
struct Rendering
{
    std::vector<double> out[2];
    std::vector<int> latency;
    std::vector<double> meter;
    std::vector<double> gainReductionDb;
};

Rendering Render(const Scenario& scenario, DYX::ChainPath path)
{
    // Negative counts are taken as 0 here and when advancing the start below. Both places must
    // agree, or the buffers and the position in them would drift apart.
    int total = 0;
    for (const Block& b : scenario.blocks)
        total += std::max(b.frames, 0);
    // Each rendering generates its own copy, because poisoning writes into it.
    std::vector<std::vector<double>> in = Signals(total);

    PluginDriver d;
    // The path is chosen before the first block, so the whole recording comes from one path.
    d.plugin.SetChainPath(path);
    Rendering r;
    r.out[0].resize(static_cast<std::size_t>(total));
    r.out[1].resize(static_cast<std::size_t>(total));
    int start = 0;
    for (const Block& block : scenario.blocks)
    {
        if (block.reset)
            d.plugin.ResetProcessing();
        for (const auto& [index, value] : block.params)
            d.Set(index, value);
        for (int p : block.poisoned)
        {
            // Poisoned positions count from the start of their block and must lie inside it. The
            // left channel gets NaN and the right infinity, which covers both kinds in one frame;
            // the side-chain channels stay finite.
            in[0][static_cast<std::size_t>(start + p)] = std::numeric_limits<double>::quiet_NaN();
            in[1][static_cast<std::size_t>(start + p)] = std::numeric_limits<double>::infinity();
        }
        double* inputs[4];
        for (int c = 0; c < 4; ++c)
            inputs[c] = in[static_cast<std::size_t>(c)].data() + start;
        double* outputs[2] = {r.out[0].data() + start, r.out[1].data() + start};
        // The count is passed on as written, so the plugin itself has to cope with 0 and -5.
        d.plugin.RenderBlock(inputs, outputs, block.frames);
        // The readings describe the block just rendered and must be taken before the next one
        // replaces them.
        r.latency.push_back(d.plugin.GetLatency());
        r.meter.push_back(d.plugin.MeterReading());
        r.gainReductionDb.push_back(d.plugin.LastGainReductionDb());
        start += std::max(block.frames, 0);
    }
    return r;
}

// Comparing doubles directly would fail on NaN, which never equals itself, and would let 0.0 pass
// for -0.0. As integers, the NaNs of the poisoned scenario can match and a differing sign of zero
// shows.
std::uint64_t Bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

class ChainPaths : public testing::TestWithParam<std::pair<SimdLevel, Scenario>>
{
protected:
    void SetUp() override
    {
        // The level is selected before the test body creates a plugin. If the processor cannot run
        // it, the body is skipped, but TearDown still runs.
        if (!SetSimdLevel(GetParam().first))
            GTEST_SKIP() << "the processor lacks this SIMD level";
    }
    void TearDown() override { SetSimdLevel(best); }

    // Initialised when the fixture is constructed, which is before SetUp changes the level, so it
    // holds the level to go back to.
    const SimdLevel best = ActiveSimdLevel();
};

TEST_P(ChainPaths, PhasedMatchesPlainBitForBit)
{
    const Scenario& scenario = GetParam().second;
    const Rendering plain = Render(scenario, DYX::ChainPath::kPlain);
    const Rendering phased = Render(scenario, DYX::ChainPath::kPhased);

    bool reduced = false;
    for (int c = 0; c < 2; ++c)
    {
        for (std::size_t i = 0; i < plain.out[c].size(); ++i)
        {
            // Stops at the first differing sample, since the chain carries state and later
            // differences may only follow from that one. The message gives the channel and frame
            // to start looking from.
            ASSERT_EQ(Bits(phased.out[c][i]), Bits(plain.out[c][i]))
                << "channel " << c << " frame " << i << ": phased " << phased.out[c][i] << ", plain "
                << plain.out[c][i];
        }
    }
    for (std::size_t b = 0; b < scenario.blocks.size(); ++b)
    {
        EXPECT_EQ(phased.latency[b], plain.latency[b]) << "block " << b;
        EXPECT_EQ(Bits(phased.meter[b]), Bits(plain.meter[b])) << "block " << b;
        EXPECT_EQ(Bits(phased.gainReductionDb[b]), Bits(plain.gainReductionDb[b])) << "block " << b;
        reduced = reduced || plain.gainReductionDb[b] < -1.;
    }
    // The comparison means something only if the gain stage had work to do.
    EXPECT_TRUE(reduced);
}

// Thirteen scenarios at three levels make 39 cases. Levels the processor lacks are listed too and
// show up as skipped instead of vanishing from the report.
std::vector<std::pair<SimdLevel, Scenario>> Cases()
{
    std::vector<std::pair<SimdLevel, Scenario>> cases;
    for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512})
        for (const Scenario& s : Scenarios())
            cases.emplace_back(level, s);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ChainPaths, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<std::pair<SimdLevel, Scenario>>& info) {
                             return std::string(SimdLevelName(info.param.first)) + "_" +
                                    info.param.second.name;
                         });

TEST(ChainPaths, NonFiniteScenarioReallyCarriesNonFiniteSamples)
{
    // Guards the recovery scenario above: the poisoned frames reach the outputs of both paths.
    const Scenario* recovery = nullptr;
    for (const Scenario& s : Scenarios())
        if (std::string(s.name) == "NonFiniteInputRecovery")
            recovery = &s;
    ASSERT_NE(recovery, nullptr);
    // Rendering the phased path is enough, because the comparison above holds the plain one to the
    // same bits.
    const Rendering r = Render(*recovery, DYX::ChainPath::kPhased);
    const auto bad =
        std::count_if(r.out[0].begin(), r.out[0].end(), [](double x) { return !std::isfinite(x); });
    EXPECT_GT(bad, 0);
    // The last poisoned frame lies in the block of three, so the final 2048 frames have clean
    // input and must have returned to finite output by their end.
    EXPECT_TRUE(std::isfinite(r.out[0].back()) && std::isfinite(r.out[1].back()));
}

} // namespace
} // namespace dyx
