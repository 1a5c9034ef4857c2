// The LV2 enable fade's dry signal: the input, kept piece by piece, comes back delayed by the
// latency in force, across the ring's wrap and whatever the pieces' lengths.

#include "bindings/lv2/LV2EnableFade.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace dyx
{
namespace
{

TEST(LV2EnableFade, SwitchedOffTheOutputIsTheInputDelayedByTheLatencyAcrossTheRing)
{
    struct Case
    {
        int latency;
        std::vector<int> pieces;
    };
    // More than twice the ring's length in total, in pieces that end anywhere in it.
    const Case cases[] = {
        {64, {8192, 8192, 8191, 1, 5000, 7777, 8192}},
        {0, {1, 8192, 3, 8192, 8192, 4097}},
        {8192, {8192, 8192, 8192, 8192, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "latency " << c.latency);
        LV2EnableFade fade(2, 48000., false);
        int total = 0;
        for (int n : c.pieces)
            total += n;
        std::vector<float> input(static_cast<std::size_t>(total));
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<float>(i % 9973) + 0.25f;
        // The chain's output, which the fade replaces with the dry signal while switched off.
        std::vector<float> left(input.size(), -1.f), right(input.size(), -1.f);

        int offset = 0;
        for (int n : c.pieces)
        {
            // Channel 1 has no input buffer: it is kept as silence.
            const float* inputs[2] = {input.data(), nullptr};
            float* outputs[2] = {left.data(), right.data()};
            fade.Keep(inputs, offset, n);
            fade.Mix(outputs, offset, n, c.latency, false);
            offset += n;
        }
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const std::size_t latency = static_cast<std::size_t>(c.latency);
            const float dry = i >= latency ? input[i - latency] : 0.f;
            wrong += left[i] != dry || right[i] != 0.f;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

} // namespace
} // namespace dyx
