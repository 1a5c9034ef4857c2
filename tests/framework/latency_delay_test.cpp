#include "framework/LatencyDelay.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

// The host-bypass delay moves its frames in runs; every output must still be the input of exactly
// `length` frames earlier (silence before the first), whatever the block lengths, whether the
// blocks are played out (Process) or only stored (Write), and across changes of the length.

namespace dyx
{
namespace
{

// Frame-by-frame model: one queue per channel, primed with `length` zeros.
class QueueDelay
{
public:
    QueueDelay(int channels, int length) : mQueues(static_cast<std::size_t>(channels)) { SetLength(length); }

    void SetLength(int length)
    {
        for (auto& q : mQueues)
            q.assign(static_cast<std::size_t>(length), 0.);
    }

    // The delayed frame of `channel`, x stored in its place.
    double Step(int channel, double x)
    {
        auto& q = mQueues[static_cast<std::size_t>(channel)];
        if (q.empty())
            return x;
        q.push_back(x);
        const double out = q.front();
        q.pop_front();
        return out;
    }

private:
    std::vector<std::deque<double>> mQueues;
};

struct BlockPlan
{
    const char* name;
    int length;
    std::vector<int> blocks; // cycled through
};

class HostLatencyDelay : public testing::TestWithParam<BlockPlan>
{
};

TEST_P(HostLatencyDelay, EveryFrameComesOutLengthFramesLater)
{
    const BlockPlan& plan = GetParam();
    constexpr int kChannels = 2;
    constexpr int kFrames = 3000;
    const std::vector<double> left = test::UniformNoise(kFrames, 1., 11);
    const std::vector<double> right = test::UniformNoise(kFrames, 1., 12);

    LatencyDelay delay(kChannels, 128);
    delay.SetLength(plan.length);
    QueueDelay model(kChannels, plan.length);
    std::vector<double> outL(kFrames), outR(kFrames);
    int done = 0;
    for (std::size_t b = 0; done < kFrames; ++b)
    {
        const int n = std::min(plan.blocks[b % plan.blocks.size()], kFrames - done);
        const sample* in[kChannels] = {left.data() + done, right.data() + done};
        sample* out[kChannels] = {outL.data() + done, outR.data() + done};
        // Every third block is only stored, as while the plug-in runs.
        const bool written = b % 3 == 2;
        if (written)
            delay.Write(in, n);
        else
            delay.Process(in, out, n);
        for (int i = done; i < done + n; ++i)
        {
            const double expectedL = model.Step(0, left[static_cast<std::size_t>(i)]);
            const double expectedR = model.Step(1, right[static_cast<std::size_t>(i)]);
            if (written)
                continue;
            ASSERT_EQ(outL[static_cast<std::size_t>(i)], expectedL) << "frame " << i;
            ASSERT_EQ(outR[static_cast<std::size_t>(i)], expectedR) << "frame " << i;
        }
        done += n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plans, HostLatencyDelay,
    testing::Values(BlockPlan{"NoDelay", 0, {1, 7, 64}}, BlockPlan{"SingleFrames", 64, {1}},
                    BlockPlan{"ShorterThanTheDelay", 64, {5, 63, 17, 1, 40}},
                    BlockPlan{"AsLongAsTheDelay", 64, {64}},
                    BlockPlan{"LongerThanTheDelay", 64, {512, 65, 130}},
                    BlockPlan{"MixedAroundTheDelay", 64, {63, 64, 65, 1, 128, 3}},
                    BlockPlan{"DelayOfOne", 1, {1, 2, 5}}, BlockPlan{"FullReserve", 128, {100, 300, 7}}),
    [](const testing::TestParamInfo<BlockPlan>& info) { return std::string(info.param.name); });

TEST(HostLatencyDelayLength, ANewLengthStartsFromSilence)
{
    LatencyDelay delay(1, 64);
    delay.SetLength(64);
    const std::vector<double> x = test::UniformNoise(200, 1., 13);
    std::vector<double> out(200);
    const sample* in[1] = {x.data()};
    sample* o[1] = {out.data()};
    delay.Process(in, o, 100);

    // Longer than the reserve: storage grows, off the audio path.
    delay.SetLength(80);
    EXPECT_EQ(delay.GetLength(), 80);
    const sample* rest[1] = {x.data() + 100};
    delay.Process(rest, o, 100);
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.) << "frame " << i;
    for (int i = 80; i < 100; ++i)
        ASSERT_EQ(out[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(100 + i - 80)])
            << "frame " << i;
}

} // namespace
} // namespace dyx
