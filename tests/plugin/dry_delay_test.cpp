/*
 * Feeds one noise signal through two copies of a DryDelay, one by ProcessBlock in a cycle of block
 * sizes, the other by Process one sample at a time. Outputs and state are compared after every
 * block, so a mismatch shows at the block that caused it and not when a wrong slot is finally read
 * out. The table at the end varies length, start position, gain and block sizes.
 */
#include "plugin/DryDelay.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

// The dry path's delay moves its samples in runs; each block must leave the outputs, the stored
// samples, the position and the last output exactly as the same number of single calls would.

namespace dyx
{
namespace
{

struct DryDelayCase
{
    const char* name;
    int length;
    std::int32_t startPosition;
    float gain;
    // Must not be empty, since its size is a divisor, and needs a positive entry or the loop never
    // ends.
    std::vector<int> blocks; // cycled through
};

class PluginDryDelay : public testing::TestWithParam<DryDelayCase>
{
};

void ExpectSameState(const DryDelay& actual, const DryDelay& expected)
{
    EXPECT_EQ(actual.position, expected.position);
    // Comparing bits tells 0.0 from -0.0 and lets identical NaNs match.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.lastOut), std::bit_cast<std::uint64_t>(expected.lastOut));
    for (std::size_t i = 0; i < actual.buffer.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(actual.buffer[i]),
                  std::bit_cast<std::uint64_t>(expected.buffer[i]))
            << "slot " << i;
}

TEST_P(PluginDryDelay, ABlockIsItsSingleCalls)
{
    const DryDelayCase& c = GetParam();
    constexpr int kFrames = 1500;
    const std::vector<double> x = test::UniformNoise(kFrames, 2., 21);
    DryDelay blocks;
    blocks.gain = c.gain;
    // Whatever the line held before: a ramp, so that every slot's sample is told apart.
    for (std::size_t i = 0; i < blocks.buffer.size(); ++i)
        blocks.buffer[i] = 0.25 * static_cast<double>(i + 1);
    blocks.position = c.startPosition;
    // Copied only after gain, ramp and position are set, so both start from the same state.
    DryDelay calls = blocks;

    std::vector<double> out(kFrames);
    int done = 0;
    for (std::size_t b = 0; done < kFrames; ++b)
    {
        // With {256, 256, 100}, two rounds cover 1224 frames, the next block reaches 1480, and the
        // last is cut to 20.
        const int n = std::min(c.blocks[b % c.blocks.size()], kFrames - done);
        blocks.ProcessBlock(x.data() + done, out.data() + done, n, c.length);
        for (int i = done; i < done + n; ++i)
        {
            const double expected = calls.Process(x[static_cast<std::size_t>(i)], c.length);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(out[static_cast<std::size_t>(i)]),
                      std::bit_cast<std::uint64_t>(expected))
                << "frame " << i;
        }
        done += n;
        // A fatal failure inside the helper returns only from the helper, so this wrapper is
        // needed to stop the test.
        ASSERT_NO_FATAL_FAILURE(ExpectSameState(blocks, calls)) << "after frame " << done;
    }
}

// The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginDryDelay,
    testing::Values(DryDelayCase{"TheChainsDelayInSlices", kOversamplingLatency, 0, 1.f, {256, 256, 100}},
                    DryDelayCase{"SingleSamples", kOversamplingLatency, 0, 1.f, {1}},
                    DryDelayCase{"UnevenBlocks", kOversamplingLatency, 0, 1.f, {5, 63, 64, 65, 1, 130}},
                    DryDelayCase{
                        "PositionAtTheLength", kOversamplingLatency, kOversamplingLatency, 1.f, {7, 64}},
                    DryDelayCase{"PositionBeyondTheLength", 10, 50, 1.f, {3, 11, 20}},
                    DryDelayCase{"ShortLine", 3, 1, 1.f, {1, 2, 4, 9}},
                    DryDelayCase{"LengthOne", 1, 0, 1.f, {1, 5}},
                    DryDelayCase{"LengthZero", 0, 0, 1.f, {1, 5}},
                    DryDelayCase{"LengthBeyondCapacity", 1000, 0, 1.f, {100, 33}},
                    DryDelayCase{"ScaledOnStoring", kOversamplingLatency, 0, 0.3f, {50, 70}}),
    [](const testing::TestParamInfo<DryDelayCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dyx
