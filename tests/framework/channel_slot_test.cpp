/*
 * Pins down how a channel slot moves samples between the host's float buffers and its own double
 * scratch buffer. Two tests run each direction for 0 to 9 frames against plain casts, with a
 * filler value showing that nothing past the requested frames is touched. The third checks where
 * an offset applies. In each, the length is set before the scratch is used, and the host pointer
 * before the conversion that needs it.
 */
#include "framework/ChannelSlot.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

// The slot's conversions at the block entry and exit: four samples per step with a tail of up to
// three, each sample exactly what a single conversion gives.

namespace dyx
{
namespace
{

const std::vector<float> kHostSamples = {0.5f,
                                         -0.f,
                                         std::numeric_limits<float>::denorm_min(),
                                         -std::numeric_limits<float>::max(),
                                         std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::quiet_NaN(),
                                         1e-30f,
                                         3.3333333f,
                                         -7.f};

TEST(ChannelSlot, ReadHostWidensEverySampleExactly)
{
    // With steps of four, these counts give zero, one and two full steps with each possible tail:
    // 7 is one step and three over, 9 is two steps and one over.
    for (int frames : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
    {
        ChannelSlot slot;
        slot.SetLength(9);
        std::fill(slot.Scratch(), slot.Scratch() + 9, 42.0);
        slot.SetHostInput(kHostSamples.data());
        slot.ReadHost(0, frames);
        for (int i = 0; i < 9; ++i)
        {
            const double expected =
                i < frames ? static_cast<double>(kHostSamples[static_cast<std::size_t>(i)]) : 42.0;
            // Bits are compared because NaN never equals itself, and -0 would pass for +0.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(slot.Scratch()[i]), std::bit_cast<std::uint64_t>(expected))
                << frames << " frames, sample " << i;
        }
    }
}

TEST(ChannelSlot, WriteHostRoundsEverySampleAsOneConversionDoes)
{
    // The two values near 1 straddle a rounding decision: the first is exactly halfway between 1
    // and the next float and goes to even, 1, while the second is one double higher and rounds up.
    // The value near 3.4e38 is the tie just above the largest float and becomes infinity.
    const std::vector<double> values = {0.1,
                                        -0.0,
                                        1e-310,
                                        -1e300,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        1.0000000596046448,
                                        1.0000000596046450,
                                        3.4028235677973366e38,
                                        -2.5};
    for (int frames : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})
    {
        ChannelSlot slot;
        slot.SetLength(9);
        std::copy(values.begin(), values.end(), slot.Scratch());
        std::vector<float> host(9, 42.f);
        slot.SetHostOutput(host.data());
        slot.WriteHost(0, frames);
        for (int i = 0; i < 9; ++i)
        {
            const float expected =
                i < frames ? static_cast<float>(values[static_cast<std::size_t>(i)]) : 42.f;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(host[static_cast<std::size_t>(i)]),
                      std::bit_cast<std::uint32_t>(expected))
                << frames << " frames, sample " << i;
        }
    }
}

TEST(ChannelSlot, SlicesConvertFromAndToTheirOffset)
{
    ChannelSlot slot;
    slot.SetLength(4);
    slot.SetHostInput(kHostSamples.data());
    // The offset counts in the host buffer only: host samples 5 to 7 land in scratch 0 to 2.
    slot.ReadHost(5, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            std::bit_cast<std::uint64_t>(slot.Scratch()[i]),
            std::bit_cast<std::uint64_t>(static_cast<double>(kHostSamples[static_cast<std::size_t>(5 + i)])))
            << i;
    std::vector<float> host(9, 0.f);
    slot.SetHostOutput(host.data());
    // Scratch 0 to 2 go out to host 6 to 8, so the first six zeros must survive.
    slot.WriteHost(6, 3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(host[static_cast<std::size_t>(i)]),
                  std::bit_cast<std::uint32_t>(i < 6 ? 0.f : static_cast<float>(slot.Scratch()[i - 6])))
            << i;
}

} // namespace
} // namespace dyx
