// Blocks rendered through the host simulator: the same samples as the plug-in driven directly, the
// master bypass with the reported latency, the latency report itself, the host's bad buffers, and no
// allocation once the first block has run.

#include "bindings/aax/HostSimulator.h"
#include "plugin/DYX.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace dyx
{
namespace
{

// Renders test tones through the host simulator and compares the output sample by sample with a
// DYX driven by hand, with the input itself or with a second simulator. The two render helpers
// apply the same settings and cut one continuous signal into the same uneven blocks, so state
// carried from block to block has to match as well. The latency tests follow a parameter change
// until the end of the next block, when the host is told. The remaining tests cover missing
// buffers, blocks without frames and memory allocation.
constexpr double kRate = 44100.;
// Uneven blocks, one of them longer than the 512 frames the plug-in starts with.
const std::vector<int> kBlocks = {256, 700, 300, 64};

int TotalFrames()
{
    // 256 + 700 + 300 + 64 = 1320 frames, the length of each test signal.
    return std::accumulate(kBlocks.begin(), kBlocks.end(), 0);
}

// Main channels and a side-chain; each renderer gets its own copy of the outputs.
struct Signals
{
    // The initialisers run for each new Signals, so separately built objects hold identical
    // samples and two renderers can be compared exactly.
    std::vector<float> left = test::SineFloat(110., 0.8, TotalFrames(), kRate);
    std::vector<float> right = test::SineFloat(3000., 0.5, TotalFrames(), kRate);
    std::vector<float> sidechain = test::SineFloat(60., 0.95, TotalFrames(), kRate);
};

struct Rendered
{
    std::vector<float> left, right;
    // Exact float equality: the two ways of rendering must give identical samples, not merely
    // close ones.
    bool operator==(const Rendered&) const = default;
};

// The settings a host sends by ID, and the same through the plug-in's own calls.
struct Setting
{
    const char* id;
    int paramIdx;
    double normalised;
};

// One list feeds both renderers, by ID through the host and by index directly, so their settings
// cannot drift apart. The flag only switches the side-chain parameter; whether a source is
// connected is decided separately.
std::vector<Setting> Settings(bool sidechain, bool oversampling)
{
    return {{"1", kInput, 0.5},  // threshold -30 dB: the tones are compressed
            {"5", kRatio, 1.},   // 12:1
            {"3", kAttack, 0.1}, //
            {"15", kSidechain, sidechain ? 1. : 0.},
            {"14", kOversampling, oversampling ? 1. : 0.}};
}

Rendered RenderThroughHost(int channels, const std::vector<Setting>& settings, bool withSidechain)
{
    HostSimulator host;
    EXPECT_EQ(host.Instantiate(channels, kRate), kAAXSuccess);
    for (const Setting& s : settings)
        EXPECT_EQ(host.SetParameterNormalised(s.id, s.normalised), kAAXSuccess);

    Signals in;
    // Both channels get full-length, zeroed buffers, even for a mono render.
    Rendered out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    int start = 0;
    for (int n : kBlocks)
    {
        const std::size_t at = static_cast<std::size_t>(start);
        // Each block starts where the last one ended (frames 0, 256, 956 and 1256), so the plug-in
        // hears one unbroken signal.
        const float* inputs[] = {in.left.data() + at, in.right.data() + at};
        float* outputs[] = {out.left.data() + at, out.right.data() + at};
        host.Render(inputs, outputs, n, withSidechain ? in.sidechain.data() + at : nullptr);
        start += n;
    }
    // In mono the second channel is not part of the result. Both renderers zero it, so the
    // comparison cannot depend on what happened to that buffer.
    if (channels == 1)
        out.right.assign(out.right.size(), 0.f);
    return out;
}

// DYX driven through its block entry with the layout the host would use.
Rendered RenderDirectly(int channels, const std::vector<Setting>& settings, bool withSidechain)
{
    DYX plugin;
    plugin.SetSampleRate(kRate);
    plugin.ResetProcessing();
    // The same normalised values and the same source as changes arriving from the host.
    for (const Setting& s : settings)
        plugin.ChangeParam(s.paramIdx, ParamValue::Normalised(s.normalised), ParamSource::kHost);

    Signals in;
    Rendered out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    int start = 0;
    for (int n : kBlocks)
    {
        const std::size_t at = static_cast<std::size_t>(start);
        const float* main[] = {in.left.data() + at, in.right.data() + at};
        const float* inputs[3] = {main[0], main[1], nullptr};
        // The side-chain follows directly after the main channels: slot 1 in mono, replacing the
        // right channel, and slot 2 in stereo.
        inputs[channels] = in.sidechain.data() + at;
        float* outputs[] = {out.left.data() + at, out.right.data() + at};
        // The side-chain pointer is filled in either way, but counts only when nInputs includes
        // it. Stereo with a side-chain is 3 inputs with index 2; without one it is 2 inputs with
        // index 0.
        plugin.ProcessBuffers({.inputs = inputs,
                               .nInputs = channels + (withSidechain ? 1 : 0),
                               .outputs = outputs,
                               .nOutputs = channels,
                               .frames = n,
                               .inputChannels = channels,
                               .outputChannels = channels,
                               .sidechainIndex = withSidechain ? channels : 0});
        start += n;
    }
    if (channels == 1)
        out.right.assign(out.right.size(), 0.f);
    return out;
}

TEST(AAXRender, GivesTheSamplesOfThePluginDrivenDirectly)
{
    struct Case
    {
        int channels;
        bool sidechain;
        bool oversampling;
    };
    // Oversampling is tried only together with the side-chain, in mono and in stereo.
    const Case cases[] = {{1, false, false}, {1, true, false}, {2, false, false},
                          {2, true, false},  {1, true, true},  {2, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, side-chain " << c.sidechain
                                        << ", oversampling " << c.oversampling);
        // Here the side-chain parameter and the connected source go together, as the same flag is
        // passed for both.
        const std::vector<Setting> settings = Settings(c.sidechain, c.oversampling);
        const Rendered hosted = RenderThroughHost(c.channels, settings, c.sidechain);
        EXPECT_EQ(hosted, RenderDirectly(c.channels, settings, c.sidechain));
        // The chain really worked on the signal: it is not the input passed through.
        EXPECT_NE(hosted.left, Signals().left);
    }
}

TEST(AAXRender, AnExternalSidechainSourceDrivesTheDetector)
{
    for (int channels : {1, 2})
    {
        SCOPED_TRACE(channels);
        // The side-chain parameter is on in both renders, so the connected source is the only
        // difference between them.
        const std::vector<Setting> settings = Settings(true, false);
        // Without a source the detector hears silence and nothing is compressed.
        EXPECT_NE(RenderThroughHost(channels, settings, true), RenderThroughHost(channels, settings, false));
    }
}

TEST(AAXRender, MasterBypassPassesTheInputDelayedByTheReportedLatency)
{
    for (bool oversampling : {false, true})
    {
        SCOPED_TRACE(oversampling);
        HostSimulator host;
        ASSERT_EQ(host.Instantiate(2, kRate), kAAXSuccess);
        ASSERT_EQ(host.SetParameterNormalised("14", oversampling ? 1. : 0.), kAAXSuccess);
        // Input at its maximum of 60 dB, so a block that still went through the chain would not
        // pass for the plain input.
        ASSERT_EQ(host.SetParameterNormalised("1", 1.), kAAXSuccess);

        Signals in;
        std::vector<float> left(in.left.size()), right(in.right.size());
        const float* inputs[] = {in.left.data(), in.right.data()};
        float* outputs[] = {left.data(), right.data()};
        // A new latency is reported at the end of a block, so one must run before it can be read
        // or the bypass can delay by it.
        host.Render(inputs, outputs, 128);
        const int latency = oversampling ? 64 : 0;
        ASSERT_EQ(host.Latency(), latency);

        host.SetMasterBypass(true);
        // A side-chain source is connected here, and none of it may appear in the bypassed output.
        host.Render(inputs, outputs, 512, in.sidechain.data());
        for (std::size_t i = 0; i < 512; ++i)
        {
            // With latency 64, frames 0 to 63 are silent and frame 64 is input frame 0: the delay
            // holds nothing of the 128 frames rendered just before. With latency 0 the test is
            // true from frame 0 on, and the output is the input itself. It also keeps i - latency
            // from going below zero.
            const bool delayed = i >= static_cast<std::size_t>(latency);
            ASSERT_EQ(left[i], delayed ? in.left[i - latency] : 0.f) << "frame " << i;
            ASSERT_EQ(right[i], delayed ? in.right[i - latency] : 0.f) << "frame " << i;
        }
    }
}

TEST(AAXRender, MasterBypassEngagedAgainPlaysTheLatestInputNotAnEarlierBypassedStretch)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, kRate), kAAXSuccess);
    ASSERT_EQ(host.SetParameterNormalised("14", 1.), kAAXSuccess);
    Signals in;
    std::vector<float> left(in.left.size()), right(in.right.size());
    // Blocks of the signal one after the other: running, bypassed, running, bypassed again.
    const struct
    {
        std::size_t frames;
        bool bypassed;
    } blocks[] = {{128, false}, {500, true}, {300, false}, {200, true}};
    // Counts on through the signal; the four blocks add up to 1128 of its 1320 frames.
    std::size_t start = 0;
    for (const auto& block : blocks)
    {
        host.SetMasterBypass(block.bypassed);
        const float* inputs[] = {in.left.data() + start, in.right.data() + start};
        float* outputs[] = {left.data() + start, right.data() + start};
        host.Render(inputs, outputs, static_cast<int>(block.frames));
        // The reported latency stays at 64 whether or not the bypass is engaged.
        ASSERT_EQ(host.Latency(), 64);
        start += block.frames;
    }
    // Engaged again, the bypass continues the input 64 frames late: its first frames are the last
    // ones the plug-in processed, not the end of the first bypassed stretch.
    for (std::size_t i = 928; i < start; ++i)
    {
        ASSERT_EQ(left[i], in.left[i - 64]) << "frame " << i;
        ASSERT_EQ(right[i], in.right[i - 64]) << "frame " << i;
    }
}

TEST(AAXRender, TheLatencyReachesTheHostAtTheEndOfTheFirstOversampledBlock)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(1, kRate), kAAXSuccess);
    std::vector<float> samples(64, 0.25f), out(64);
    const float* inputs[] = {samples.data()};
    float* outputs[] = {out.data()};

    ASSERT_EQ(host.SetParameterNormalised("14", 1.), kAAXSuccess);
    // Changing the parameter alone tells the host nothing yet.
    EXPECT_EQ(host.Latency(), 0);
    host.Render(inputs, outputs, 64);
    EXPECT_EQ(host.Latency(), 64);
    EXPECT_EQ(host.Plugin().GetLatency(), 64);

    ASSERT_EQ(host.SetParameterNormalised("14", 0.), kAAXSuccess);
    // Switching off works the same way: the old latency stands until a block has ended.
    EXPECT_EQ(host.Latency(), 64);
    // A block of no frames still ends with the latency rule.
    host.Render(inputs, outputs, 0);
    EXPECT_EQ(host.Latency(), 0);

    // The plug-in's own Bypass at 0 runs no chain and so has no latency.
    ASSERT_EQ(host.SetParameterNormalised("14", 1.), kAAXSuccess);
    ASSERT_EQ(host.SetParameterNormalised("12", 0.), kAAXSuccess);
    host.Render(inputs, outputs, 64);
    // Oversampling is on again, yet the latency stays 0 because the chain does not run.
    EXPECT_EQ(host.Latency(), 0);
}

// A host that notes, whenever it is told a latency, what the plug-in itself held at that moment.
class LatencyWatchingHost final : public AAXController, public AAXAutomationDelegate
{
public:
    double GetSampleRate() const override { return kRate; }
    AAXStemFormat GetInputStemFormat() const override { return kAAXStemFormatStereo; }
    AAXStemFormat GetOutputStemFormat() const override { return kAAXStemFormatStereo; }
    // Reads the plug-in from inside the call, the only moment at which the order of telling and
    // storing can be seen.
    void SetSignalLatency(int samples) override { reports.push_back({samples, plugin->GetLatency()}); }
    AAXResult TouchParameter(const char*) override { return kAAXSuccess; }
    AAXResult PostSetValueRequest(const char*, double) override { return kAAXSuccess; }
    AAXResult ReleaseParameter(const char*) override { return kAAXSuccess; }

    struct Report
    {
        int told;
        int heldByPlugin;
        bool operator==(const Report&) const = default;
    };
    // Not owned, and must be set before Initialize, which already makes the first report.
    const IPlugAAX* plugin = nullptr;
    std::vector<Report> reports;
};

TEST(AAXRender, TheHostIsToldTheNewLatencyBeforeThePluginStoresIt)
{
    DYX plugin;
    LatencyWatchingHost host;
    host.plugin = &plugin;
    // Room for more than the three reports expected, so none of them makes the vector reallocate
    // while a block is rendered.
    host.reports.reserve(8);
    ASSERT_EQ(plugin.Initialize(host, host), kAAXSuccess);
    ASSERT_EQ(plugin.UpdateParameterNormalizedValue("14", 1.), kAAXSuccess);

    std::vector<float> in(64, 0.1f), out(64);
    const float* inputs[] = {in.data(), in.data()};
    // Both output channels share one 64-sample buffer, 32 samples each, so a block may not be
    // longer than 32 frames.
    float* outputs[] = {out.data(), out.data() + 32};
    const std::int32_t frames = 32;
    // The context points to the frame count instead of copying it, so frames must live as long as
    // the context is used.
    const AAXRenderContext context{inputs, 2, outputs, 2, &frames, nullptr};
    plugin.RenderAudio(context);
    ASSERT_EQ(plugin.UpdateParameterNormalizedValue("14", 0.), kAAXSuccess);
    plugin.RenderAudio(context);

    // The first report is the latency the plug-in starts with, at initialisation.
    const std::vector<LatencyWatchingHost::Report> expected = {{0, 0}, {64, 0}, {0, 64}};
    // Each pair is the latency told and the one still held: 64 is announced while the plug-in
    // holds 0, then 0 while it holds 64.
    EXPECT_EQ(host.reports, expected);
    EXPECT_EQ(plugin.GetLatency(), 0);
}

TEST(AAXRender, MissingHostBuffersReadSilenceAndReceiveNothing)
{
    HostSimulator partial, complete;
    ASSERT_EQ(partial.Instantiate(2, kRate), kAAXSuccess);
    ASSERT_EQ(complete.Instantiate(2, kRate), kAAXSuccess);
    // Both simulators compress at Input 30 dB, so a difference in what the detector heard would
    // show in the output.
    ASSERT_EQ(partial.SetParameterNormalised("1", 0.5), kAAXSuccess);
    ASSERT_EQ(complete.SetParameterNormalised("1", 0.5), kAAXSuccess);

    Signals in;
    const std::vector<float> silence(in.left.size(), 0.f);
    std::vector<float> partialLeft(512), completeLeft(512), completeRight(512);

    // A whole block without arrays, then one without the right channel.
    partial.Render(nullptr, nullptr, 512);
    const float* silent[] = {silence.data(), silence.data()};
    float* discarded[] = {completeLeft.data(), completeRight.data()};
    // Gives this simulator the silence that the other one should have read from its missing
    // arrays, so both enter the next block in the same state.
    complete.Render(silent, discarded, 512);

    // Only the right channel is missing now; its input must read as the silence the complete host
    // is given.
    const float* partialInputs[] = {in.left.data(), nullptr};
    float* partialOutputs[] = {partialLeft.data(), nullptr};
    partial.Render(partialInputs, partialOutputs, 512);
    const float* completeInputs[] = {in.left.data(), silence.data()};
    float* completeOutputs[] = {completeLeft.data(), completeRight.data()};
    complete.Render(completeInputs, completeOutputs, 512);

    // Only the left channels can be compared, since the partial host gave no buffer for the right
    // one.
    EXPECT_EQ(partialLeft, completeLeft);
}

TEST(AAXRender, BlocksWithoutFramesTouchNoBufferAndChangeNoState)
{
    HostSimulator host, reference;
    ASSERT_EQ(host.Instantiate(2, kRate), kAAXSuccess);
    ASSERT_EQ(reference.Instantiate(2, kRate), kAAXSuccess);

    Signals in;
    // Filled with 7 so that any write would show, even one of silence.
    std::vector<float> left(256, 7.f), right(256, 7.f);
    const float* inputs[] = {in.left.data(), in.right.data()};
    float* outputs[] = {left.data(), right.data()};
    // The last value is the smallest 32-bit int, written as a subtraction because 2147483648 does
    // not fit an int.
    for (int frames : {0, -5, -2147483647 - 1})
        host.Render(inputs, outputs, frames, in.sidechain.data());
    EXPECT_EQ(left, std::vector<float>(256, 7.f));
    EXPECT_EQ(right, std::vector<float>(256, 7.f));

    std::vector<float> refLeft(256), refRight(256);
    float* refOutputs[] = {refLeft.data(), refRight.data()};
    // Both hosts now render the same first 256 frames. They match only if the frameless blocks
    // moved no filter, detector or delay state in this one.
    host.Render(inputs, outputs, 256);
    reference.Render(inputs, refOutputs, 256);
    EXPECT_EQ(left, refLeft);
    EXPECT_EQ(right, refRight);
}

TEST(AAXRender, NoAllocationAfterTheFirstBlock)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, kRate), kAAXSuccess);
    Signals in;
    std::vector<float> left(in.left.size()), right(in.right.size());
    const float* inputs[] = {in.left.data(), in.right.data()};
    float* outputs[] = {left.data(), right.data()};
    // The first block may allocate, so it runs before counting starts.
    host.Render(inputs, outputs, 512, in.sidechain.data());

    // Latency changes, side-chain sources coming and going, and the master bypass.
    ASSERT_EQ(host.SetParameterNormalised("14", 1.), kAAXSuccess);
    std::size_t allocations = 0;
    {
        // Counts only within this scope, so the parameter change before it and the assertions
        // after it stay out. The first block here also takes the latency from 0 to 64.
        test::AllocationCounter counter;
        host.Render(inputs, outputs, 512);
        host.Render(inputs, outputs, 300, in.sidechain.data());
        // Read inside the scope, as the counter is gone after it.
        allocations += counter.Count();
    }
    host.SetMasterBypass(true);
    {
        test::AllocationCounter counter;
        host.Render(inputs, outputs, 512, in.sidechain.data());
        // A block without frames still applies the latency rule, so it is counted too.
        host.Render(inputs, outputs, 0);
        allocations += counter.Count();
    }
    ASSERT_EQ(host.SetParameterNormalised("14", 0.), kAAXSuccess);
    host.SetMasterBypass(false);
    {
        test::AllocationCounter counter;
        // Leaves the bypass and drops the latency back to 0 in one counted block.
        host.Render(inputs, outputs, 512);
        allocations += counter.Count();
    }
    // Shows that the change of latency really took place inside the last counted block.
    EXPECT_EQ(host.Latency(), 0);
    EXPECT_EQ(allocations, 0u);
}

} // namespace
} // namespace dyx
