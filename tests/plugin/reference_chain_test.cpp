/*
 * Renders a list of scenarios twice, once through the plug-in and once through a Python script run
 * as a child process, and compares the two results. A scenario is a sequence of blocks.
 * RenderWithPlugin plays them on the driver, while JobText writes the same sequence as JSON for
 * the script. The input samples come from MakeSignals and reach the script as raw doubles in a
 * temporary directory that SetUp creates and TearDown removes. Both sides fill a Rendering, which
 * the test body checks sample by sample and then block by block.
 */
#include "tests/support/PluginDriver.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The chain rendered by the plug-in against the independent model in tools/reference: every output
// sample, the latency after every block and the published meter reading after every block must be
// identical to the last bit.

namespace dyx
{
namespace
{

namespace fs = std::filesystem;
using test::PluginDriver;

// One render call with the steps that precede it, applied in the order sample rate, reset,
// parameters.
struct Block
{
    int frames;
    // The empty default lets the tables write a block as {1024}. Values stay in force in later
    // blocks until they are set again.
    std::vector<std::pair<int, double>> params = {};
    bool reset = false;
    std::optional<double> sampleRate = std::nullopt; // set before the reset
};

struct Scenario
{
    const char* name;
    double sampleRate;
    std::vector<Block> blocks;
    // Lowest meter reading the programme must reach: proves the scenario exercises the gain
    // computer (or, with a floor near 1, that it must not reduce at all).
    double meterBelow;
    // Compared with the lowest non-zero reading, so the default asks for nothing beyond a positive
    // reading.
    double meterAbove = 0.0;
};

// Puts the parameters on the first block alone, as the plug-in keeps them for the rest. The count
// must be at least 1, because front() on an empty vector is undefined.
std::vector<Block> Even(int count, int frames, std::vector<std::pair<int, double>> firstParams)
{
    std::vector<Block> blocks(count, Block{frames});
    blocks.front().params = std::move(firstParams);
    return blocks;
}

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Scenario& scenario, std::ostream* os)
{
    *os << scenario.name;
}

const std::vector<Scenario>& Scenarios()
{
    // Zero-frame blocks are rendered too and have their latency and meter compared. Where a block
    // carries a rate, as in ResetInTheMiddle, the plug-in switches to it, but the input signal is
    // still the one made for the scenario's own rate.
    static const std::vector<Scenario> scenarios = {
        {"Defaults", 44100., Even(8, 512, {}), 1.01, 0.99},
        {"Input24Ratio4FastAttack", 44100., Even(8, 512, {{kInput, 24}, {kRatio, 1}, {kAttack, 0.1}}), 0.7},
        {"Ratio12Input60", 44100., Even(8, 512, {{kRatio, 3}, {kInput, 60}}), 0.3},
        {"Oversampling", 44100., Even(8, 512, {{kOversampling, 1}, {kInput, 30}, {kMix, 70}}), 0.7},
        {"Interstage", 44100., Even(8, 512, {{kInterstage, 1}, {kInput, 30}}), 0.7},
        {"ExternalSidechain", 44100., Even(8, 512, {{kSidechain, 1}, {kInput, 30}, {kRatio, 2}}), 0.7},
        {"ExternalSidechainInterstage", 44100.,
         Even(8, 512, {{kSidechain, 1}, {kInterstage, 1}, {kInput, 40}, {kRatio, 2}}), 0.7},
        {"SidechainFilters",
         44100.,
         {{1024,
           {{kHighpass, 300}, {kMidFreq, 2000}, {kMidGain, 6}, {kHighFreq, -10}, {kInput, 20}, {kRatio, 1}}},
          {1024},
          {1024, {{kMidGain, -6}}},
          {1024}},
         0.8},
        {"OutputAndMix", 44100., Even(8, 512, {{kOutput, -12}, {kMix, 37}, {kInput, 20}, {kRatio, 2}}), 0.8},
        {"ChangesBetweenBlocks",
         44100.,
         {{400, {{kInput, 20}}},
          {400, {{kRatio, 2}}},
          {400, {{kInput, 36}, {kAttack, 2}}},
          {400, {{kRelease, 27}, {kOversampling, 1}, {kMix, 50}}},
          {400, {{kRatio, 3}, {kRelease, 572}}},
          {400, {{kOversampling, 0}, {kAttack, 0.37}}},
          {400, {{kOversampling, 1}, {kInput, 12.5}}},
          {401, {{kBypass, 0}}},
          {400, {{kInput, 48}}},
          {400, {{kBypass, 1}, {kRatio, 0}}},
          {400, {{kOutput, 7}, {kMix, 64}}}},
         0.7},
        {"UnevenBlocks",
         44100.,
         {{1, {{kInput, 24}, {kRatio, 2}, {kOversampling, 1}, {kMix, 90}}},
          {0},
          {7},
          {1},
          {1},
          {256},
          {0},
          {700},
          {63},
          {64},
          {65},
          {1},
          {1500},
          {2},
          {0},
          {1337}},
         0.7},
        {"Rate48000", 48000., Even(8, 600, {{kInput, 30}, {kOversampling, 1}, {kInterstage, 1}, {kMix, 75}}),
         0.7},
        {"Rate96000", 96000., Even(6, 1000, {{kInput, 30}, {kRelease, 27}, {kHighpass, 500}}), 0.7},
        {"ResetInTheMiddle",
         44100.,
         {{1000, {{kInput, 30}, {kOversampling, 1}, {kMix, 50}}},
          {1000},
          {1000, {}, true},
          {1000},
          {1000, {{kOversampling, 0}}, true, 48000.},
          {1000}},
         0.7},
    };
    return scenarios;
}

// Four deterministic channels: main left/right and side-chain left/right. Short segments jump
// between silence, whispers and peaks well past full scale, so that the detector climbs and
// falls through the knee and reads both ends of its curve.
struct Signals
{
    std::vector<double> channel[4];
};

// The same frame count and rate give the same samples, because the noise starts from a fixed seed.
// The four channels draw from one noise sequence in turn, so reordering the assignments in the
// loop changes the signals.
Signals MakeSignals(int frames, double sampleRate)
{
    static const double levelsDb[] = {-20, 0, -60, 6, -6, 20, -100, -3, 12, -30, 3, -12};
    // 373 does not divide the block sizes, so level jumps fall inside blocks: with 512-frame
    // blocks the first comes at frame 373 of block 0 and the second, at 746, is frame 234 of block
    // 1.
    const int segment = 373;
    test::LcgNoise lcg(0x2545F491u);
    auto noise = [&lcg] { return lcg.Next(); };

    Signals s;
    for (auto& c : s.channel)
        c.resize(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        const int n = i / segment;
        const double t = i / sampleRate;
        // Every seventh segment is exact silence, whatever the table says. Frame 400 lies in
        // segment 1, which has 0 dB and so a factor of 1.0.
        const double main = n % 7 == 6 ? 0.0 : std::pow(10.0, levelsDb[n % 12] / 20.0);
        // Reading the table five entries ahead keeps the side-chain level apart from the main one.
        // In segment 1 it is entry 6, -100 dB, while the main channels are at 0 dB.
        const double side = std::pow(10.0, levelsDb[(n + 5) % 12] / 20.0);
        s.channel[0][i] = main * (0.6 * std::sin(2 * M_PI * 220 * t) + 0.4 * noise());
        s.channel[1][i] = main * (0.5 * std::sin(2 * M_PI * 3000 * t) + 0.5 * noise());
        s.channel[2][i] = side * (0.7 * std::sin(2 * M_PI * 9000 * t) + 0.3 * noise());
        s.channel[3][i] = side * (0.5 * std::sin(2 * M_PI * 80 * t) + 0.5 * noise());
    }
    return s;
}

// A negative count adds nothing, the same rule by which RenderWithPlugin advances, so the buffers
// and the write position agree. The UnevenBlocks scenario adds up to 3998 frames.
int TotalFrames(const std::vector<Block>& blocks)
{
    int total = 0;
    for (const Block& b : blocks)
        total += std::max(b.frames, 0);
    return total;
}

struct Rendering
{
    // Samples of the whole programme for the left and right output, whereas latency and meter hold
    // one entry per block, zero-frame blocks included.
    std::vector<double> out[2];
    std::vector<int> latency;
    std::vector<double> meter;
};

// Stricter than ==, which takes 0.0 and -0.0 for equal, and still usable for NaN, which matches
// itself here when the bits agree.
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// "0x3fe0000000000000 (0.5)": the exact bits first, then the value for a reader.
std::string Described(double x)
{
    // The longest text takes 2 + 16 hex digits, a space, two brackets and up to 24 characters for
    // the value, which fits in 64.
    char text[64];
    std::snprintf(text, sizeof text, "0x%016llx (%.17g)",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)), x);
    return text;
}

class ReferenceChain : public testing::TestWithParam<Scenario>
{
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but GoogleTest still calls TearDown.
        if (std::system("python3 -c pass >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "python3 is not available";
        std::string pattern = (fs::temp_directory_path() / "dyx-reference-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, which is why it gets the string's
        // writable buffer. The member dir is set after the call has succeeded.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }

    void TearDown() override
    {
        // Still empty when SetUp skipped or failed, and then there is nothing to remove.
        if (!dir.empty())
            fs::remove_all(dir);
    }

    // Plays the blocks in sequence on one driver, so state carries over from block to block unless
    // a block asks for a reset.
    Rendering RenderWithPlugin(PluginDriver& d, const Scenario& scenario, Signals& in)
    {
        Rendering r;
        const auto total = static_cast<std::size_t>(TotalFrames(scenario.blocks));
        r.out[0].resize(total);
        r.out[1].resize(total);
        std::size_t start = 0;
        for (const Block& block : scenario.blocks)
        {
            // The rate is set before the reset, and the parameters after both, so that the block
            // starts from the reset state with its own values.
            if (block.sampleRate)
                d.plugin.SetSampleRate(*block.sampleRate);
            if (block.reset)
                d.plugin.ResetProcessing();
            for (const auto& [index, value] : block.params)
            {
                d.Set(index, value);
                // The scenario must name values the parameter holds as they are, or the model
                // would be handed a different value from the one the plug-in sees.
                EXPECT_EQ(d.plugin.GetParam(index)->GetValue(), value) << d.plugin.GetParam(index)->GetName();
            }
            // Pointers into the full-length channels, moved on by the frames already rendered, so
            // the blocks join without a gap.
            double* inputs[4];
            for (int c = 0; c < 4; ++c)
                inputs[c] = in.channel[c].data() + start;
            double* outputs[2] = {r.out[0].data() + start, r.out[1].data() + start};
            d.plugin.RenderBlock(inputs, outputs, block.frames);
            // Read after zero-frame blocks as well, which keeps these lists as long as the block
            // list.
            r.latency.push_back(d.plugin.GetLatency());
            r.meter.push_back(d.plugin.MeterReading());
            start += static_cast<std::size_t>(std::max(block.frames, 0));
        }
        return r;
    }

    // Describes the scenario for the script. The JSON library writes a double with enough digits
    // to read back as the same value, so the model gets the exact settings.
    static std::string JobText(const Scenario& scenario, const DYX& names)
    {
        nlohmann::json blocks = nlohmann::json::array();
        for (const Block& block : scenario.blocks)
        {
            nlohmann::json b = {{"frames", block.frames}, {"reset", block.reset}};
            if (block.sampleRate)
                b["sample_rate"] = *block.sampleRate;
            // A JSON object keeps one value per name and does not keep the order of the list, so a
            // block should name a parameter once.
            nlohmann::json params = nlohmann::json::object();
            for (const auto& [index, value] : block.params)
                params[names.GetParam(index)->GetName()] = value;
            b["params"] = params;
            blocks.push_back(b);
        }
        return nlohmann::json{{"sample_rate", scenario.sampleRate}, {"blocks", blocks}}.dump(1);
    }

    // Runs the model; false (with a failure recorded) when it could not run.
    bool RenderWithReference(const Scenario& scenario, const DYX& names, const Signals& in, Rendering& r)
    {
        const fs::path job = dir / "job.json", input = dir / "in.f64", output = dir / "out.f64",
                       report = dir / "report.json", errors = dir / "stderr.txt";
        // The temporary stream closes at the end of the statement, so the job is on disk before
        // the script starts.
        std::ofstream(job) << JobText(scenario, names);
        {
            // The channels follow one another, not interleaved, in the machine's byte order. For
            // 4096 frames that makes 4 x 4096 x 8 = 131072 bytes. The enclosing braces close the
            // file before the script reads it.
            std::ofstream f(input, std::ios::binary);
            for (const auto& c : in.channel)
                f.write(reinterpret_cast<const char*>(c.data()), static_cast<std::streamsize>(c.size() * 8));
        }
        const fs::path script = fs::path(DYX_SOURCE_DIR) / "tools/reference/dyx_reference.py";
        // The quotes keep a path with spaces together as one argument. Error output goes to a file
        // so that a failure can quote it.
        const std::string command = "python3 '" + script.string() + "' '" + job.string() + "' '" +
                                    input.string() + "' '" + output.string() + "' '" + report.string() +
                                    "' 2>'" + errors.string() + "'";
        if (std::system(command.c_str()) != 0)
        {
            std::ifstream e(errors);
            ADD_FAILURE() << "reference model failed:\n"
                          << std::string(std::istreambuf_iterator<char>(e), {});
            return false;
        }

        const std::size_t total = in.channel[0].size();
        std::ifstream f(output, std::ios::binary);
        for (auto& c : r.out)
        {
            c.resize(total);
            f.read(reinterpret_cast<char*>(c.data()), static_cast<std::streamsize>(total * 8));
        }
        // A file that is too short makes a read fail, and one that is too long leaves a byte for
        // peek to find.
        if (!f || f.peek() != EOF)
        {
            ADD_FAILURE() << "reference output has the wrong length";
            return false;
        }
        const nlohmann::json blocks = nlohmann::json::parse(std::ifstream(report)).at("blocks");
        for (const auto& b : blocks)
        {
            r.latency.push_back(b.at("latency").get<int>());
            // The report holds the meter as a string, and strtod turns it into a double without
            // passing through the JSON number parser.
            r.meter.push_back(std::strtod(b.at("meter").get<std::string>().c_str(), nullptr));
        }
        return true;
    }

    fs::path dir;
};

TEST_P(ReferenceChain, PluginMatchesTheModelBitForBit)
{
    const Scenario& scenario = GetParam();
    Signals in = MakeSignals(TotalFrames(scenario.blocks), scenario.sampleRate);
    PluginDriver d(scenario.sampleRate);
    const Rendering plugin = RenderWithPlugin(d, scenario, in);
    Rendering model;
    ASSERT_TRUE(RenderWithReference(scenario, d.plugin, in, model));

    static const char* channelNames[] = {"left", "right"};
    for (int c = 0; c < 2; ++c)
    {
        for (std::size_t i = 0; i < plugin.out[c].size(); ++i)
        {
            // Reports the first differing frame of a channel and stops there, since later frames
            // would mostly repeat the same failure.
            if (!SameBits(plugin.out[c][i], model.out[c][i]))
            {
                ADD_FAILURE() << channelNames[c] << " frame " << i << ": plugin "
                              << Described(plugin.out[c][i]) << ", reference " << Described(model.out[c][i]);
                break;
            }
        }
    }

    // Fatal checks, because the loop below indexes the model's lists by block number.
    ASSERT_EQ(model.latency.size(), scenario.blocks.size());
    ASSERT_EQ(model.meter.size(), scenario.blocks.size());
    for (std::size_t b = 0; b < scenario.blocks.size(); ++b)
    {
        EXPECT_EQ(plugin.latency[b], model.latency[b]) << "latency after block " << b;
        EXPECT_TRUE(SameBits(plugin.meter[b], model.meter[b]))
            << "meter after block " << b << ": plugin " << Described(plugin.meter[b]) << ", reference "
            << Described(model.meter[b]);
    }

    // Bypassed blocks publish 0; among the others the meter shows whether the programme reached
    // the compression this scenario is meant to exercise.
    double lowest = 2.0, highest = 0.0;
    for (std::size_t b = 0; b < scenario.blocks.size(); ++b)
    {
        if (plugin.meter[b] == 0.0)
            continue;
        lowest = std::min(lowest, plugin.meter[b]);
        highest = std::max(highest, plugin.meter[b]);
    }
    // If no block gave a non-zero reading, lowest is still 2.0 and this check fails, so a scenario
    // that was silent on the meter cannot pass.
    EXPECT_LT(lowest, scenario.meterBelow);
    EXPECT_GT(lowest, scenario.meterAbove);
    EXPECT_LE(highest, 1.02);
}

// The name becomes part of the test's name, so GoogleTest needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, ReferenceChain, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

} // namespace
} // namespace dyx
