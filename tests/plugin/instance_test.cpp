// The plug-in as every binding other than the AAX-shaped one reaches it: through MakePlugInstance and
// the format-neutral IPlugInstance, never through its class.

#include "framework/PlugFactory.h"
#include "plugin/DYXConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

using namespace dyx;

TEST(PlugInstance, PrepareToPlayTakesOnlyTheRatesThePlugInRunsAt)
{
    struct Case
    {
        double rate;
        bool taken;
    };
    const Case cases[] = {
        {44100., true},
        {kDYXMinSampleRate, true},
        {kDYXMaxSampleRate, true},
        {kDYXMinSampleRate - 1., false},
        {kDYXMaxSampleRate + 1., false},
        {0., false},
        {-48000., false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const std::unique_ptr<IPlugInstance> plug = MakePlugInstance(InstanceInfo{});
        ASSERT_NE(plug, nullptr);
        const double before = plug->GetSampleRate();
        const int blockBefore = plug->GetBlockLength();
        EXPECT_EQ(plug->PrepareToPlay(c.rate, 1024), c.taken);
        if (c.taken)
        {
            EXPECT_EQ(plug->GetSampleRate(), c.rate);
            EXPECT_EQ(plug->GetBlockLength(), 1024);
        }
        else
        {
            // A refused rate changes nothing, the buffers included.
            EXPECT_EQ(plug->GetSampleRate(), before);
            EXPECT_EQ(plug->GetBlockLength(), blockBefore);
        }
    }
}

TEST(PlugInstance, NoLargestBlockKeepsTheBuffersAsTheyAre)
{
    const std::unique_ptr<IPlugInstance> plug = MakePlugInstance(InstanceInfo{});
    ASSERT_TRUE(plug->PrepareToPlay(48000., 256));
    ASSERT_TRUE(plug->PrepareToPlay(96000., 0));
    EXPECT_EQ(plug->GetBlockLength(), 256);
    EXPECT_EQ(plug->GetSampleRate(), 96000.);
}

TEST(PlugInstance, MeterReadingsReachTheNeutralFace)
{
    const std::unique_ptr<IPlugInstance> plug = MakePlugInstance(InstanceInfo{});
    ASSERT_TRUE(plug->PrepareToPlay(48000., 512));
    // Input 30 dB puts the threshold at -30 dBFS, far below a full-scale sine.
    ASSERT_TRUE(plug->ChangeParam(kInput, ParamValue::Real(30.), ParamSource::kHost));
    EXPECT_EQ(plug->LastGainReductionDb(), 0.);
    EXPECT_EQ(plug->MeterReading(), 0.);

    const int frames = 512;
    std::vector<float> left(frames), right(frames), outLeft(frames), outRight(frames);
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < frames; ++i)
            left[i] = right[i] = static_cast<float>(std::sin(0.0654 * (block * frames + i)));
        plug->ProcessBuffers({.inputs = inputs,
                              .nInputs = 2,
                              .outputs = outputs,
                              .nOutputs = 2,
                              .frames = frames,
                              .inputChannels = 2,
                              .outputChannels = 2});
    }
    EXPECT_LT(plug->LastGainReductionDb(), -3.);
    // The needle follows the gain, below 1 while the compressor works, and the editor's reading is
    // the same value held to 0..1.
    EXPECT_GT(plug->MeterReading(), 0.);
    EXPECT_LT(plug->MeterReading(), 1.);
    EXPECT_EQ(plug->MeterReadingForEditor(), plug->MeterReading());
}

} // namespace
