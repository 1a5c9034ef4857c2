// The state restore from a host thread while run() goes on in the audio thread, which the
// description promises hosts (state:threadSafeRestore): under ThreadSanitizer nothing races, and
// when both stop the restored values are the plug-in's, in its stored state and in what it plays.

#include "bindings/lv2shared/LV2URIs.h"
#include "plugin/DYXConfig.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace dyx::test
{

TEST(LV2StateThreaded, ARestoreWhileRunRunsLandsWhole)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    LV2TestHost host;
    // Two states that differ in several parameters, Oversampling (two cached values) among them.
    std::vector<std::vector<std::uint8_t>> chunks;
    for (const float value : {1.f, 3.f})
    {
        LV2TestInstance source(host, kLV2StereoURI);
        ASSERT_TRUE(source.Valid());
        source.Set("ratio", value);
        source.Set("attack", value * 0.5f);
        source.Set("oversampling", value > 2.f ? 1.f : 0.f);
        source.Set("mid_gain", -value);
        source.Render({std::vector<float>(64), std::vector<float>(64), std::vector<float>(64)}, {64});
        chunks.push_back(source.SaveChunk());
        ASSERT_FALSE(chunks.back().empty());
    }

    LV2TestInstance instance(host, kLV2StereoURI);
    ASSERT_TRUE(instance.Valid());
    const std::vector<float> tone = SineFloat(220., 0.8, 512, 44100.);
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            std::vector<std::vector<float>> outputs(2, std::vector<float>(512));
            // The host moves another port meanwhile, as automation does.
            for (int block = 0; block < 400; ++block)
            {
                instance.Set("input", static_cast<float>(block % 2 ? 10 : 40));
                instance.Run({tone.data(), tone.data(), tone.data()}, {outputs[0].data(), outputs[1].data()},
                             512);
            }
            done = true;
        });
    int restores = 0;
    int failed = 0;
    while (!done || restores == 0)
    {
        if (instance.RestoreChunk(chunks[static_cast<std::size_t>(restores % 2)]) != LV2_STATE_SUCCESS)
            ++failed;
        ++restores;
    }
    audio.join();
    EXPECT_GT(restores, 1);
    EXPECT_EQ(failed, 0);

    // The last restore holds for every parameter it set (Input follows its port, which moved).
    const std::vector<double> last = ChunkValues(chunks[static_cast<std::size_t>((restores - 1) % 2)]);
    const std::vector<double> now = ChunkValues(instance.SaveChunk());
    ASSERT_EQ(now.size(), last.size());
    for (const int index : {kRatio, kAttack, kOversampling, kMidGain})
        EXPECT_EQ(now[static_cast<std::size_t>(index)], last[static_cast<std::size_t>(index)]) << index;
    // And the chain plays it: the latency is what the restored Oversampling asks for.
    std::vector<float> out(512);
    instance.Run({tone.data(), tone.data(), tone.data()}, {out.data(), out.data()}, 512);
    EXPECT_EQ(instance.Get("latency"), last[kOversampling] == 1. ? 64.f : 0.f);
}

} // namespace dyx::test
