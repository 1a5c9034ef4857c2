// The readings in dB that generic host views show (gain_reduction, input_level, output_level),
// read by symbol through lilv after every block and held to the plug-in's own reading: the gain
// reduction of every sample as the plug-in publishes it when driven one frame at a time, and the
// peaks of the very buffers the host handed over and got back.

#include "bindings/lv2/LV2BlockLevels.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "dsp/HalfbandDots.h"
#include "plugin/DYX.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/PluginDriver.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

constexpr int kRate = 44100;
constexpr int kFrames = kRate; // one second

struct Setting
{
    const char* symbol;
    int paramIdx;
    double value; // a short decimal, so that the port's float means exactly this value
};

struct Case
{
    const char* name;
    std::vector<Setting> settings;
    double mainAmplitude; // of the main channels' tone; 0: silence
    double keyAmplitude;  // of the side-chain's tone; 0: silence
    bool reduces;         // the compressor reduces by more than 3 dB somewhere
};

const std::vector<Case> kCases = {
    {"loud", {{"input", kInput, 30.}, {"ratio", kRatio, 2.}}, 0.9, 0., true},
    {"silence", {{"input", kInput, 30.}}, 0., 0., false},
    {"power off", {{"input", kInput, 30.}, {"bypass", kBypass, 0.}}, 0.9, 0., true},
    {"oversampling",
     {{"input", kInput, 24.}, {"oversampling", kOversampling, 1.}, {"output", kOutput, 6.}},
     0.7,
     0.,
     true},
    {"external side-chain", {{"input", kInput, 20.}, {"sidechain", kSidechain, 1.}}, 0.05, 0.9, true},
    // Make-up gain on a loud input reaches past the declared top, which it then reads.
    {"make-up beyond the top", {{"output", kOutput, 30.}}, 2., 0., false},
};
constexpr const char* kBeyondTheTop = "make-up beyond the top";

// A tone on each main channel (the right one a fifth up), then the side-chain's key: a 1 kHz tone
// gated on and off every 0.1 s, so that the reduction moves.
std::vector<std::vector<float>> Signals(const Case& c)
{
    std::vector<std::vector<float>> signals(3, std::vector<float>(kFrames, 0.f));
    for (int i = 0; i < kFrames; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        signals[0][at] = static_cast<float>(SineSample(220., c.mainAmplitude, i, kRate));
        signals[1][at] = static_cast<float>(SineSample(330., c.mainAmplitude, i, kRate));
        if ((i / (kRate / 10)) % 2 == 1)
            signals[2][at] = static_cast<float>(SineSample(1000., c.keyAmplitude, i, kRate));
    }
    return signals;
}

// The plug-in's own reduction for every sample: driven one frame at a time, as every host binding
// hands it the side-chain (slot 2 alone), its published reduction read after each frame.
std::vector<double> ReductionPerSample(const Case& c, const std::vector<std::vector<float>>& signals)
{
    PluginDriver driver(kRate);
    // The LV2 binding fades to the dry signal itself: the chain keeps running while switched off.
    driver.plugin.SetBypassSwitchesChain(false);
    for (const Setting& s : c.settings)
        driver.Set(s.paramIdx, s.value);
    std::vector<double> reduction(kFrames);
    double silent = 0.;
    for (int i = 0; i < kFrames; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        double in[4] = {signals[0][at], signals[1][at], signals[2][at], silent};
        double* inputs[4] = {&in[0], &in[1], &in[2], &in[3]};
        double out[2] = {};
        double* outputs[2] = {&out[0], &out[1]};
        driver.plugin.RenderBlock(inputs, outputs, 1);
        reduction[at] = driver.plugin.LastGainReductionDb();
    }
    return reduction;
}

float ExpectedLevel(double peak)
{
    if (!(peak > 0.))
        return static_cast<float>(LV2BlockLevels::kLevelFloorDb);
    // dBFS of the peak in single precision, as the port carries it.
    return std::clamp(20.f * std::log10(static_cast<float>(peak)),
                      static_cast<float>(LV2BlockLevels::kLevelFloorDb),
                      static_cast<float>(LV2BlockLevels::kLevelTopDb));
}

double PeakOf(const std::vector<std::vector<float>>& channels, std::size_t count, int from, int n)
{
    double peak = 0.;
    for (std::size_t c = 0; c < count; ++c)
        for (int i = from; i < from + n; ++i)
            peak = std::max(peak, static_cast<double>(std::fabs(channels[c][static_cast<std::size_t>(i)])));
    return peak;
}

} // namespace

TEST(LV2Readings, TheReadingsInDbAgreeWithThePluginsOwnAfterEveryBlock)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    LV2TestHost host;
    // Block lengths as hosts use them, one of them uneven.
    const std::vector<int> blocks = {512, 300, 1024, 64};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        LV2TestInstance::Options options;
        options.sampleRate = kRate;
        LV2TestInstance instance(host, kLV2StereoURI, options);
        ASSERT_TRUE(instance.Valid());
        for (const Setting& s : c.settings)
            instance.Set(s.symbol, static_cast<float>(s.value));
        const std::vector<std::vector<float>> signals = Signals(c);
        const std::vector<double> reduction = ReductionPerSample(c, signals);
        const bool powerOn =
            std::none_of(c.settings.begin(), c.settings.end(),
                         [](const Setting& s) { return s.paramIdx == kBypass && s.value == 0.; });

        std::vector<std::vector<float>> outputs(2, std::vector<float>(kFrames));
        double deepestSeen = 0.;
        int b = 0;
        for (int start = 0; start < kFrames; ++b)
        {
            const int n = std::min(blocks[static_cast<std::size_t>(b) % blocks.size()], kFrames - start);
            const auto at = static_cast<std::size_t>(start);
            instance.Run({signals[0].data() + at, signals[1].data() + at, signals[2].data() + at},
                         {outputs[0].data() + at, outputs[1].data() + at}, static_cast<std::uint32_t>(n));

            // The deepest reduction of the block's samples; none heard while switched off.
            const double deepest =
                *std::min_element(reduction.begin() + start, reduction.begin() + start + n);
            const float expected =
                powerOn ? static_cast<float>(std::max(deepest, LV2BlockLevels::kGainReductionFloorDb)) : 0.f;
            ASSERT_EQ(instance.Get("gain_reduction"), expected) << "block at " << start;
            ASSERT_EQ(instance.Get("input_level"), ExpectedLevel(PeakOf(signals, 2, start, n))) << start;
            ASSERT_EQ(instance.Get("output_level"), ExpectedLevel(PeakOf(outputs, 2, start, n))) << start;
            deepestSeen = std::min(deepestSeen, deepest);
            start += n;
        }
        // The cases do what they are named for.
        if (c.mainAmplitude == 0.)
        {
            EXPECT_EQ(instance.Get("input_level"), static_cast<float>(LV2BlockLevels::kLevelFloorDb));
            EXPECT_EQ(instance.Get("output_level"), static_cast<float>(LV2BlockLevels::kLevelFloorDb));
        }
        EXPECT_EQ(deepestSeen < -3., c.reduces);
        if (std::string(c.name) == kBeyondTheTop)
        {
            EXPECT_EQ(instance.Get("output_level"), static_cast<float>(LV2BlockLevels::kLevelTopDb));
        }
    }
}

TEST(LV2Readings, TheMonoPluginReadsItsOneChannel)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    LV2TestHost host;
    LV2TestInstance instance(host, kLV2MonoURI);
    ASSERT_TRUE(instance.Valid());
    instance.Set("input", 30.f);
    std::vector<float> tone = SineFloat(440., 0.5, 4096, 44100.);
    std::vector<float> silence(4096, 0.f);
    std::vector<float> out(4096);
    instance.Run({tone.data(), silence.data()}, {out.data()}, 4096);
    double peak = 0.;
    for (const float x : tone)
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
    EXPECT_EQ(instance.Get("input_level"), ExpectedLevel(peak));
    EXPECT_LT(instance.Get("gain_reduction"), -3.f);
    EXPECT_LT(instance.Get("output_level"), instance.Get("input_level"));
}

TEST(LV2Readings, LevelsAndReductionsStayInTheirDeclaredRanges)
{
    struct LevelCase
    {
        float peak;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const LevelCase c : {LevelCase{0.f, -90.f}, LevelCase{1e-30f, -90.f}, LevelCase{1.f, 0.f},
                              LevelCase{0.5f, 20.f * std::log10(0.5f)}, LevelCase{1e6f, 30.f},
                              LevelCase{inf, 30.f}, LevelCase{nan, 30.f}})
        EXPECT_EQ(LV2BlockLevels::LevelDb(c.peak), c.expected) << c.peak;

    // The peak wherever it sits, in whole vectors or in the samples after them, on either channel;
    // a NaN anywhere makes the peak NaN (a broken signal, which the level shows as the top).
    // With every instruction set the processor has.
    const SimdLevel best = ActiveSimdLevel();
    for (const SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512})
        for (const std::uint32_t frames : {1u, 4u, 7u, 8u, 16u, 33u, 37u, 64u, 512u})
            for (std::uint32_t at = 0; at < frames && SetSimdLevel(level); at += 3)
                for (const int channel : {0, 1})
                {
                    std::vector<float> left(frames, 0.125f);
                    std::vector<float> right(frames, -0.25f);
                    (channel == 0 ? left : right)[at] = -0.75f;
                    const float* channels[] = {left.data(), right.data()};
                    EXPECT_EQ(LV2BlockLevels::Peak(channels, 2, frames), 0.75f) << frames << " " << at;
                    const float* oneUnconnected[] = {nullptr, right.data()};
                    EXPECT_EQ(LV2BlockLevels::Peak(oneUnconnected, 2, frames), channel == 1 ? 0.75f : 0.25f);
                    (channel == 0 ? right : left)[frames - 1 - at] = nan;
                    EXPECT_TRUE(std::isnan(LV2BlockLevels::Peak(channels, 2, frames))) << frames << " " << at;
                }

    SetSimdLevel(best);

    struct ReductionCase
    {
        double chainDb;
        double weight;
        float expected;
    };
    for (const ReductionCase c :
         {ReductionCase{-12., 1., -12.f}, ReductionCase{-12., 0., 0.f}, ReductionCase{0., 1., 0.f},
          ReductionCase{-80., 1., -60.f}, ReductionCase{std::nan(""), 1., 0.f},
          // Half way through the fade: half the processed gain (0.25) and half the dry (1).
          ReductionCase{20. * std::log10(0.25), 0.5, static_cast<float>(20. * std::log10(0.625))}})
        EXPECT_EQ(LV2BlockLevels::GainReductionDb(c.chainDb, c.weight), c.expected)
            << c.chainDb << " " << c.weight;
}

} // namespace dyx::test
