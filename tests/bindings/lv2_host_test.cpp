// DYX's LV2 bundle loaded the way a host loads it: lilv finds the installed bundle, instantiates
// the plug-ins with and without the host's options, connects ports, runs blocks and calls the state
// interface. What comes out is held to the plug-in driven directly, sample for sample.

#include "bindings/aax/HostSimulator.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "plugin/DYX.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/LargestStep.h"
#include "tests/support/PluginDriver.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dyx::test
{

namespace
{

using Channels = LV2TestInstance::Channels;

constexpr int kRate = 44100;

// A setting as a host's port takes it and as the plug-in's parameter table names it.
struct PortSetting
{
    const char* symbol;
    int paramIdx;
    double value; // a short decimal, so that the port's float means exactly this value
};

// Programme the compressor has work on: a tone swelling from quiet to loud with a louder burst,
// different on each main channel, and a side-chain of 1 kHz bursts after the main channels.
Channels Programme(int mainChannels, int frames = kRate / 2)
{
    Channels channels = SwellingTones(mainChannels, frames, kRate, {1.2, 0.2, 0.3});
    // The side-chain's phase comes from the time in seconds, not from the frame index as in
    // GatedSine: other bits, so this signal keeps its own loop.
    std::vector<float> key(static_cast<std::size_t>(frames), 0.f);
    for (int i = 0; i < frames; ++i)
        if ((i / 3000) % 2)
            key[static_cast<std::size_t>(i)] =
                static_cast<float>(SineAtTime(1000., 0.8, static_cast<double>(i) / kRate));
    channels.push_back(std::move(key));
    return channels;
}

// The plug-in driven directly, in blocks of 512, its 64-bit output rounded as a host receives it.
// The side-chain reaches input slot 2 alone, as every host binding hands it over.
Channels Reference(const Channels& inputs, int mainChannels, const std::vector<PortSetting>& settings)
{
    PluginDriver driver(kRate);
    for (const PortSetting& s : settings)
        driver.Set(s.paramIdx, s.value);
    const std::size_t frames = inputs[0].size();
    const auto widen = [frames](const std::vector<float>* x)
    {
        std::vector<double> y(frames, 0.);
        for (std::size_t i = 0; x && i < frames; ++i)
            y[i] = (*x)[i];
        return y;
    };
    const std::size_t main = static_cast<std::size_t>(mainChannels);
    const std::vector<float>* sidechain = inputs.size() > main ? &inputs[main] : nullptr;
    const PluginDriver::Output out = driver.Render(
        widen(&inputs[0]), widen(mainChannels > 1 ? &inputs[1] : nullptr), 512, widen(sidechain));
    Channels expected(main, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
    {
        expected[0][i] = static_cast<float>(out.left[i]);
        if (main > 1)
            expected[1][i] = static_cast<float>(out.right[i]);
    }
    return expected;
}

void ExpectSameSamples(const Channels& actual, const Channels& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t c = 0; c < expected.size(); ++c)
    {
        ASSERT_EQ(actual[c].size(), expected[c].size()) << what;
        for (std::size_t i = 0; i < expected[c].size(); ++i)
        {
            if (std::memcmp(&actual[c][i], &expected[c][i], sizeof(float)) != 0)
            {
                ADD_FAILURE() << what << ": channel " << c << " frame " << i << ": " << actual[c][i]
                              << " instead of " << expected[c][i];
                return;
            }
        }
    }
}

// Settings that make the compressor work hard, with values a float cannot hold exactly.
const std::vector<PortSetting> kHardWork = {
    {"input", kInput, 30.},       {"attack", kAttack, 0.57},   {"release", kRelease, 163.25},
    {"ratio", kRatio, 2.},        {"mid_gain", kMidGain, 1.3}, {"high_frequency", kHighFreq, -2.7},
    {"output", kOutput, 4.},      {"mix", kMix, 85.},          {"highpass_filter", kHighpass, 61.},
    {"mid_freq", kMidFreq, 1234.}};

class LV2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(InstalledLV2Path().empty()) << "installing the bundle failed:\n" << InstallLog();
        ASSERT_NE(host.Plugin(kLV2MonoURI), nullptr);
        ASSERT_NE(host.Plugin(kLV2StereoURI), nullptr);
    }

    static void Apply(LV2TestInstance& instance, const std::vector<PortSetting>& settings)
    {
        for (const PortSetting& s : settings)
            instance.Set(s.symbol, static_cast<float>(s.value));
    }

    LV2TestHost host;
};

struct Variant
{
    const char* uri;
    int mainChannels;
};

constexpr Variant kVariants[] = {{kLV2MonoURI, 1}, {kLV2StereoURI, 2}};

} // namespace

TEST_F(LV2Host, EveryInstanceSoundsLikeThePluginWithOrWithoutHostOptions)
{
    struct Case
    {
        bool uridMap;
        int maxBlockLength;
    };
    for (const Variant& variant : kVariants)
    {
        const Channels inputs = Programme(variant.mainChannels);
        const Channels expected = Reference(inputs, variant.mainChannels, kHardWork);
        for (const Case c : {Case{false, 0}, Case{true, 0}, Case{true, 256}, Case{true, 4096}})
        {
            LV2TestInstance instance(host, variant.uri, {kRate, c.uridMap, c.maxBlockLength});
            ASSERT_TRUE(instance.Valid());
            ASSERT_EQ(instance.MainChannels(), variant.mainChannels);
            Apply(instance, kHardWork);
            ExpectSameSamples(instance.Render(inputs, {700}), expected,
                              std::string(variant.uri) + (c.uridMap ? " with" : " without") +
                                  " urid:map, maximum " + std::to_string(c.maxBlockLength));
        }
    }
}

TEST_F(LV2Host, AnyBlockLengthsSoundTheSame)
{
    struct Case
    {
        const char* name;
        std::vector<PortSetting> settings;
    };
    const std::vector<Case> cases = {
        {"defaults", {}},
        {"hard work", kHardWork},
        {"oversampled", {{"input", kInput, 24.}, {"oversampling", kOversampling, 1.}, {"ratio", kRatio, 3.}}},
        {"external side-chain, Interstage",
         {{"input", kInput, 40.}, {"sidechain", kSidechain, 1.}, {"interstage", kInterstage, 1.}}},
    };
    const std::vector<std::vector<int>> splits = {{1}, {7, 1, 513}, {512}, {511, 1024, 3}, {4096}, {1 << 20}};
    for (const Variant& variant : kVariants)
    {
        const Channels inputs = Programme(variant.mainChannels, 12000);
        for (const Case& c : cases)
        {
            const Channels expected = Reference(inputs, variant.mainChannels, c.settings);
            for (const std::vector<int>& split : splits)
            {
                LV2TestInstance instance(host, variant.uri);
                Apply(instance, c.settings);
                ExpectSameSamples(instance.Render(inputs, split), expected,
                                  std::string(variant.uri) + ", " + c.name + ", blocks from " +
                                      std::to_string(split[0]));
            }
        }
    }
}

TEST_F(LV2Host, PortValuesAreLimitedLikeEveryOtherChangeAndNaNIsIgnored)
{
    struct Case
    {
        const char* symbol;
        int paramIdx;
        float portValue;
        double stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"input", kInput, 24.f, 24.},
        {"input", kInput, 100.f, 60.},
        {"input", kInput, -5.f, 0.},
        {"attack", kAttack, 0.57f, 0.57}, // the decimal the user typed, not 0.56999999284744263
        {"mid_gain", kMidGain, 1.3f, 1.3},
        {"release", kRelease, 1e9f, 572.},
        {"ratio", kRatio, 2.6f, 3.}, // stepped: to the nearest step
        {"ratio", kRatio, 7.f, 3.},
        {"bypass", kBypass, 0.4f, 0.},
        {"oversampling", kOversampling, -1.f, 0.},
        {"output", kOutput, -std::numeric_limits<float>::infinity(), -30.},
        {"mix", kMix, std::numeric_limits<float>::quiet_NaN(), nan}, // nan: keeps its value
    };
    for (const Case& c : cases)
    {
        LV2TestInstance instance(host, kLV2StereoURI);
        const std::vector<double> before = ChunkValues(instance.SaveChunk());
        ASSERT_EQ(before.size(), static_cast<std::size_t>(kNumParams));
        instance.Set(c.symbol, c.portValue);
        instance.Render(Programme(2, 64), {64});
        const std::vector<double> after = ChunkValues(instance.SaveChunk());
        ASSERT_EQ(after.size(), static_cast<std::size_t>(kNumParams));
        for (int i = 0; i < kNumParams; ++i)
        {
            const double expected =
                (i == c.paramIdx && !std::isnan(c.stored)) ? c.stored : before[static_cast<std::size_t>(i)];
            EXPECT_EQ(after[static_cast<std::size_t>(i)], expected)
                << c.symbol << " = " << c.portValue << ", parameter " << i;
        }
    }
}

TEST_F(LV2Host, ARestoredChunkHoldsUntilTheHostMovesAPort)
{
    LV2TestInstance source(host, kLV2MonoURI);
    Apply(source, kHardWork);
    source.Render(Programme(1, 64), {64});
    const std::vector<std::uint8_t> chunk = source.SaveChunk();
    ASSERT_EQ(chunk.size(), 132u);

    // The host's ports stay at their defaults and are sent again with every block. The restored
    // settings must sound as if the host had set them itself at that moment.
    LV2TestInstance instance(host, kLV2MonoURI);
    LV2TestInstance setByPorts(host, kLV2MonoURI);
    instance.Render(Programme(1, 64), {64});
    setByPorts.Render(Programme(1, 64), {64});
    ASSERT_EQ(instance.RestoreChunk(chunk), LV2_STATE_SUCCESS);
    Apply(setByPorts, kHardWork);
    const Channels inputs = Programme(1);
    ExpectSameSamples(instance.Render(inputs, {300}), setByPorts.Render(inputs, {300}), "after the restore");
    EXPECT_EQ(instance.SaveChunk(), chunk);

    // Moving one port changes that parameter only; the rest of the restored state stays.
    instance.Set("input", 12.f);
    instance.Render(Programme(1, 64), {64});
    std::vector<double> expected = ChunkValues(chunk);
    expected[kInput] = 12.;
    EXPECT_EQ(ChunkValues(instance.SaveChunk()), expected);
}

TEST_F(LV2Host, StateSavedInOneInstanceComesBackExactlyInAnother)
{
    for (const Variant& variant : kVariants)
    {
        LV2TestInstance first(host, variant.uri);
        Apply(first, kHardWork);
        first.Set("oversampling", 1.f);
        first.Render(Programme(variant.mainChannels, 100), {100});

        // Through lilv's own state, written out as Turtle and read back, as a session file is.
        LilvState* saved = lilv_state_new_from_instance(
            host.Plugin(variant.uri), first.Raw(), host.MapFeature(), nullptr, nullptr, nullptr, nullptr,
            [](const char*, void*, uint32_t* size, uint32_t* type) -> const void*
            {
                *size = 0;
                *type = 0;
                return nullptr;
            },
            nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        ASSERT_NE(saved, nullptr);
        char* text = lilv_state_to_string(host.World(), host.MapFeature(), host.UnmapFeature(), saved,
                                          "urn:dyx:test-session", nullptr);
        ASSERT_NE(text, nullptr);
        LilvState* loaded = lilv_state_new_from_string(host.World(), host.MapFeature(), text);
        ASSERT_NE(loaded, nullptr);

        LV2TestInstance second(host, variant.uri);
        lilv_state_restore(loaded, second.Raw(), nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(second.SaveChunk(), first.SaveChunk()) << variant.uri;

        lilv_state_free(loaded);
        lilv_free(text);
        lilv_state_free(saved);
    }
}

TEST_F(LV2Host, ChunkBytesAreTheSameAsTheAAXChunk)
{
    // An LV2 state restored by the AAX binding, and an AAX chunk restored through LV2: each side
    // hands back the bytes it was given.
    LV2TestInstance lv2(host, kLV2StereoURI);
    Apply(lv2, kHardWork);
    lv2.Render(Programme(2, 64), {64});
    const std::vector<std::uint8_t> fromLV2 = lv2.SaveChunk();

    HostSimulator aax;
    ASSERT_EQ(aax.Instantiate(2, kRate), kAAXSuccess);
    ASSERT_EQ(aax.SetChunk(fromLV2), kAAXSuccess);
    std::vector<std::uint8_t> fromAAX;
    ASSERT_EQ(aax.GetChunk(fromAAX), kAAXSuccess);
    EXPECT_EQ(fromAAX, fromLV2);

    ASSERT_EQ(aax.SetParameterNormalised("1", 0.25), kAAXSuccess);
    ASSERT_EQ(aax.SetParameterNormalised("14", 1.), kAAXSuccess);
    ASSERT_EQ(aax.GetChunk(fromAAX), kAAXSuccess);
    LV2TestInstance other(host, kLV2MonoURI);
    ASSERT_EQ(other.RestoreChunk(fromAAX), LV2_STATE_SUCCESS);
    EXPECT_EQ(other.SaveChunk(), fromAAX);
}

TEST_F(LV2Host, BlobsOfOtherSizesFollowTheChunkRules)
{
    // A complete chunk whose every value differs from the defaults.
    LV2TestInstance source(host, kLV2StereoURI);
    Apply(source, kHardWork);
    source.Set("interstage", 1.f);
    source.Render(Programme(2, 64), {64});
    const std::vector<std::uint8_t> full = source.SaveChunk();
    const std::vector<double> stored = ChunkValues(full);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(kNumParams));

    LV2TestInstance probe(host, kLV2StereoURI);
    const std::vector<double> defaults = ChunkValues(probe.SaveChunk());
    const DYX limits; // each parameter's range and step

    struct Case
    {
        std::size_t size;
        int restored;  // parameters 0 .. restored - 1 take the stored values
        bool cutShort; // parameter `restored` becomes its limited 0.0
    };
    const Case cases[] = {{0, 0, false},
                          {11, 0, false},
                          {12, 0, false},
                          {16, 0, true},
                          {20, 1, true},
                          {12 + 8 * 5 + 3, 5, true},
                          {132, kNumParams, false},
                          {200, kNumParams, false}};
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> blob(full.begin(),
                                       full.begin() + static_cast<long>(std::min(c.size, full.size())));
        blob.resize(c.size, 0xAB);
        LV2TestInstance instance(host, kLV2StereoURI);
        ASSERT_EQ(instance.RestoreChunk(blob), LV2_STATE_SUCCESS) << c.size;
        const std::vector<double> values = ChunkValues(instance.SaveChunk());
        for (int i = 0; i < kNumParams; ++i)
        {
            const std::size_t at = static_cast<std::size_t>(i);
            double expected = defaults[at];
            if (i < c.restored)
                expected = stored[at];
            else if (i == c.restored && c.cutShort)
                expected = limits.GetParam(i)->LimitValue(0.);
            EXPECT_EQ(values[at], expected) << c.size << " bytes, parameter " << i;
        }
    }
}

TEST_F(LV2Host, ForeignOrMissingStateChangesNothing)
{
    LV2TestInstance instance(host, kLV2MonoURI);
    instance.Set("input", 20.f);
    instance.Render(Programme(1, 64), {64});
    const std::vector<std::uint8_t> before = instance.SaveChunk();

    LV2TestInstance source(host, kLV2MonoURI);
    Apply(source, kHardWork);
    source.Render(Programme(1, 64), {64});
    const std::vector<std::uint8_t> other = source.SaveChunk();

    // Our chunk's bytes under another type: not our chunk.
    EXPECT_EQ(instance.RestoreChunk(other, host.Map(LV2_ATOM__String)), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ(instance.SaveChunk(), before);
    // Nothing stored under our key (another plug-in's state).
    std::map<LV2_URID, LV2TestInstance::Property> foreign;
    foreign[host.Map("urn:another:plugin#state")] = {other, host.Map(LV2_ATOM__Chunk), LV2_STATE_IS_POD};
    EXPECT_EQ(instance.Restore(foreign), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_EQ(instance.SaveChunk(), before);

    // A host without URID mapping cannot name the property at all.
    LV2TestInstance unmapped(host, kLV2MonoURI, {kRate, false, 0});
    std::map<LV2_URID, LV2TestInstance::Property> properties;
    EXPECT_EQ(unmapped.Save(properties), LV2_STATE_ERR_NO_FEATURE);
    EXPECT_TRUE(properties.empty());
}

TEST_F(LV2Host, ReactivationPlaysExactlyLikeANewInstance)
{
    struct Past
    {
        const char* name;
        float scale;
        bool nan;
    };
    for (const Variant& variant : kVariants)
    {
        const Channels inputs = Programme(variant.mainChannels);
        for (const float oversampling : {0.f, 1.f})
        {
            LV2TestInstance fresh(host, variant.uri);
            ASSERT_TRUE(fresh.Valid());
            Apply(fresh, kHardWork);
            fresh.Set("oversampling", oversampling);
            const Channels expected = fresh.Render(inputs, {512});
            const float expectedLatency = fresh.Get("latency");

            for (const Past past : {Past{"loud", 10.f, false}, Past{"a NaN", 1.f, true}})
            {
                Channels before = inputs;
                for (std::vector<float>& channel : before)
                    for (float& x : channel)
                        x *= past.scale;
                if (past.nan)
                    before[0][1000] = std::numeric_limits<float>::quiet_NaN();
                LV2TestInstance used(host, variant.uri);
                ASSERT_TRUE(used.Valid());
                Apply(used, kHardWork);
                used.Set("oversampling", oversampling);
                used.Render(before, {512});
                lilv_instance_deactivate(used.Raw());
                lilv_instance_activate(used.Raw());
                ExpectSameSamples(used.Render(inputs, {512}), expected,
                                  std::string(variant.uri) + " oversampling " + std::to_string(oversampling) +
                                      " after " + past.name);
                EXPECT_EQ(used.Get("latency"), expectedLatency);
            }
        }
    }
}

TEST_F(LV2Host, LatencyPortFollowsOversamplingAloneNotTheOnSwitch)
{
    LV2TestInstance instance(host, kLV2StereoURI);
    struct Step
    {
        const char* symbol;
        float value;
        uint32_t frames;
        float latency;
    };
    const Step steps[] = {
        {"oversampling", 0.f, 0, 0.f}, {"oversampling", 1.f, 0, 64.f}, {"input", 10.f, 100, 64.f},
        {"bypass", 0.f, 0, 64.f},      {"bypass", 1.f, 33, 64.f},      {"oversampling", 0.f, 1, 0.f},
        {"bypass", 0.f, 7, 0.f},       {"oversampling", 1.f, 1, 64.f},
    };
    const Channels inputs = Programme(2, 128);
    for (const Step& step : steps)
    {
        instance.Set(step.symbol, step.value);
        instance.Set("latency", -1.f);
        std::vector<std::vector<float>> outputs(2, std::vector<float>(128));
        instance.Run({inputs[0].data(), inputs[1].data(), inputs[2].data()},
                     {outputs[0].data(), outputs[1].data()}, step.frames);
        EXPECT_EQ(instance.Get("latency"), step.latency) << step.symbol << " = " << step.value;
    }
}

namespace
{

// Where in the host's block of 512 a switch of the enabled port falls: the host splits its block
// there, so the new value holds from that frame on.
enum class Placement
{
    kBlockStart,  // at a block's first frame
    kBlockMiddle, // in the middle of a block
    kBlockEnd,    // for the block's last frame only
    kLongBlocks,  // blocks of 20000 frames, the fade across the binding's slices of 8192
};

struct EnableCase
{
    Placement placement;
    bool oversampling;
};

std::size_t ToggleFrame(Placement placement, std::size_t near)
{
    switch (placement)
    {
    case Placement::kBlockStart:
        return near / 512 * 512;
    case Placement::kBlockMiddle:
        return near / 512 * 512 + 256;
    case Placement::kBlockEnd:
        return near / 512 * 512 + 511;
    case Placement::kLongBlocks:
        return 8192 - 100;
    }
    return near;
}

} // namespace

TEST_F(LV2Host, TheEnabledPortFadesWithoutAClickAndWithoutAJumpInTime)
{
    const int frames = kRate; // the programme's loud part lies in its second half
    const Channels inputs = Programme(2, frames);
    const Channels mainInputs = {inputs[0], inputs[1]};
    const EnableCase cases[] = {
        {Placement::kBlockStart, false}, {Placement::kBlockMiddle, false}, {Placement::kBlockEnd, false},
        {Placement::kLongBlocks, false}, {Placement::kBlockStart, true},   {Placement::kBlockMiddle, true},
        {Placement::kBlockEnd, true},    {Placement::kLongBlocks, true},
    };
    for (const EnableCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "placement " << static_cast<int>(c.placement) << ", oversampling " << c.oversampling);
        std::vector<PortSetting> settings = kHardWork;
        settings.push_back({"oversampling", kOversampling, c.oversampling ? 1. : 0.});
        const std::size_t latency = c.oversampling ? 64 : 0;
        // The processed signal with the port on throughout, and the input delayed by the latency.
        const Channels wet = Reference(inputs, 2, settings);
        Channels dry(2, std::vector<float>(static_cast<std::size_t>(frames), 0.f));
        for (std::size_t ch = 0; ch < 2; ++ch)
            std::copy(inputs[ch].begin(), inputs[ch].end() - static_cast<long>(latency),
                      dry[ch].begin() + static_cast<long>(latency));
        const float ownLargest = std::max(LargestStep(wet, 0, frames), LargestStep(dry, 0, frames));

        // Off, then on again once the fade has ended, then off and back on within a fade.
        const std::size_t off = ToggleFrame(c.placement, 12000);
        const std::size_t on =
            c.placement == Placement::kLongBlocks ? 20000 - 1 : ToggleFrame(c.placement, 24000);
        const std::size_t offAgain = on + 3000;
        const std::size_t onMidFade = offAgain + 200;
        const std::vector<std::pair<std::size_t, float>> toggles = {
            {off, 0.f}, {on, 1.f}, {offAgain, 0.f}, {onMidFade, 1.f}};
        // A hard switch there would click: within each fade, switching at once from the one
        // signal to the other would somewhere be a step larger than the signal's own.
        const std::size_t fadeFrames = static_cast<std::size_t>(std::lround(0.010 * kRate));
        for (const auto& [at, value] : toggles)
        {
            const Channels& before = value == 0.f ? wet : dry;
            const Channels& after = value == 0.f ? dry : wet;
            float hardStep = 0.f;
            for (std::size_t i = at; i < at + fadeFrames; ++i)
                hardStep = std::max(hardStep, std::fabs(after[0][i] - before[0][i - 1]));
            EXPECT_GT(hardStep, ownLargest) << "frame " << at;
        }

        LV2TestInstance instance(host, kLV2StereoURI);
        Apply(instance, settings);
        Channels out(2, std::vector<float>(static_cast<std::size_t>(frames)));
        const std::size_t block = c.placement == Placement::kLongBlocks ? 20000 : 512;
        std::size_t next = 0;
        std::vector<float> latencies;
        for (std::size_t start = 0; start < static_cast<std::size_t>(frames);)
        {
            std::size_t end = std::min(start / block * block + block, static_cast<std::size_t>(frames));
            for (; next < toggles.size() && toggles[next].first <= start; ++next)
                instance.Set("bypass", toggles[next].second);
            if (next < toggles.size() && toggles[next].first < end)
                end = toggles[next].first;
            instance.Run({inputs[0].data() + start, inputs[1].data() + start, inputs[2].data() + start},
                         {out[0].data() + start, out[1].data() + start}, static_cast<uint32_t>(end - start));
            latencies.push_back(instance.Get("latency"));
            start = end;
        }

        // The latency never moves, and the fade takes 10 ms.
        for (const float l : latencies)
            ASSERT_EQ(l, static_cast<float>(latency));
        const std::size_t fade = static_cast<std::size_t>(std::lround(0.010 * kRate));
        const auto expectSame =
            [&](const Channels& expected, std::size_t from, std::size_t to, const char* what)
        {
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t i = from; i < to; ++i)
                    ASSERT_EQ(out[ch][i], expected[ch][i]) << what << ": channel " << ch << " frame " << i;
        };
        // Before the switch and after each fade the output is exactly the processed signal or the
        // delayed input: nothing shifted in time, and the chain kept its state while off.
        expectSame(wet, 0, off, "on");
        expectSame(dry, off + fade, on, "off");
        expectSame(wet, on + fade, offAgain, "on again");
        expectSame(wet, onMidFade + 200, static_cast<std::size_t>(frames), "back on within the fade");
        // The fade's first frame already moves (the switch is heard where it happens), and its
        // last frame is the first of the other signal.
        EXPECT_NE(out[0][off], wet[0][off]);
        EXPECT_NE(out[0][off + fade - 2], dry[0][off + fade - 2]);
        EXPECT_EQ(out[0][off + fade - 1], dry[0][off + fade - 1]);
        EXPECT_NE(out[0][on + fade - 2], wet[0][on + fade - 2]);
        // No step across a switch is larger than the signal's own largest step there.
        EXPECT_LE(LargestStep(out, 0, static_cast<std::size_t>(frames)), ownLargest);
        for (const auto& [at, value] : toggles)
        {
            const std::size_t from = at - 200, to = at + fade + 200;
            EXPECT_LE(LargestStep(out, from, to),
                      std::max(LargestStep(wet, from, to), LargestStep(dry, from, to)))
                << "around frame " << at;
        }
    }
}

TEST_F(LV2Host, TheEnabledPortIsStoredAndRestoredWhileTheChainKeepsRunning)
{
    const Channels inputs = Programme(2, 8000);
    // Off before the first block (and again after an activation): nothing to fade from, the input
    // from the first frame on, delayed by the latency.
    for (const bool oversampling : {false, true})
    {
        LV2TestInstance off(host, kLV2StereoURI);
        Apply(off, kHardWork);
        off.Set("oversampling", oversampling ? 1.f : 0.f);
        off.Set("bypass", 0.f);
        for (int round = 0; round < 2; ++round)
        {
            if (round == 1)
            {
                lilv_instance_deactivate(off.Raw());
                lilv_instance_activate(off.Raw());
            }
            const Channels out = off.Render(inputs, {512});
            const std::size_t latency = oversampling ? 64 : 0;
            for (std::size_t i = 0; i < inputs[0].size(); ++i)
                ASSERT_EQ(out[0][i], i < latency ? 0.f : inputs[0][i - latency]) << i;
        }
    }

    LV2TestInstance instance(host, kLV2StereoURI);
    Apply(instance, kHardWork);
    instance.Set("oversampling", 1.f);
    instance.Set("bypass", 0.f);
    instance.Render(inputs, {512});
    const std::vector<std::uint8_t> off = instance.SaveChunk();
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(ChunkValues(off)[kBypass], 0.);
    EXPECT_EQ(instance.Get("latency"), 64.f);
    EXPECT_EQ(instance.Get("meter"), 0.f);

    // Restored into an instance that runs: it fades to the input, delayed by the latency, and the
    // reported latency stays.
    LV2TestInstance restored(host, kLV2StereoURI);
    Apply(restored, kHardWork);
    restored.Set("oversampling", 1.f);
    restored.Render(inputs, {512});
    ASSERT_EQ(restored.RestoreChunk(off), LV2_STATE_SUCCESS);
    const Channels out = restored.Render(inputs, {512});
    EXPECT_EQ(restored.Get("latency"), 64.f);
    for (std::size_t i = 1000; i < inputs[0].size(); ++i)
        ASSERT_EQ(out[0][i], inputs[0][i - 64]) << i;
    EXPECT_EQ(restored.SaveChunk(), off);
}

TEST_F(LV2Host, MeterPortCarriesTheNeedleReadingAfterEveryBlock)
{
    PluginDriver driver(kRate);
    LV2TestInstance instance(host, kLV2StereoURI);
    driver.Set(kInput, 40.);
    instance.Set("input", 40.f);
    const Channels inputs = Programme(2);
    std::vector<double> left(inputs[0].begin(), inputs[0].end()), right(inputs[1].begin(), inputs[1].end());
    bool sawReduction = false;
    for (std::size_t start = 0; start + 700 <= inputs[0].size(); start += 700)
    {
        if (start == 14000)
        {
            driver.Set(kBypass, 0.);
            instance.Set("bypass", 0.f);
        }
        const std::vector<double> l(left.begin() + static_cast<long>(start),
                                    left.begin() + static_cast<long>(start + 700));
        const std::vector<double> r(right.begin() + static_cast<long>(start),
                                    right.begin() + static_cast<long>(start + 700));
        driver.Render(l, r, 512);
        std::vector<std::vector<float>> outputs(2, std::vector<float>(700));
        instance.Run({inputs[0].data() + start, inputs[1].data() + start, nullptr},
                     {outputs[0].data(), outputs[1].data()}, 700);
        // The driver renders each 700 frames as 512 + 188; the reading after them is the same.
        EXPECT_EQ(instance.Get("meter"), static_cast<float>(driver.plugin.MeterReadingForEditor())) << start;
        sawReduction = sawReduction || instance.Get("meter") < 0.9f;
        if (start >= 14000)
        {
            EXPECT_EQ(instance.Get("meter"), 0.f);
        }
    }
    EXPECT_TRUE(sawReduction);
}

TEST_F(LV2Host, RunNeitherAllocatesNorGrowsAnything)
{
    std::size_t atInstantiation = 0;
    std::unique_ptr<LV2TestInstance> instance;
    {
        AllocationCounter counter;
        instance = std::make_unique<LV2TestInstance>(host, kLV2StereoURI);
        atInstantiation = counter.Count();
    }
    // The counter sees the module's own allocations: creating the plug-in makes plenty.
    EXPECT_GT(atInstantiation, 10u);

    const Channels inputs = Programme(2, 30000);
    std::vector<std::vector<float>> outputs(2, std::vector<float>(30000));
    const std::vector<const float*> in = {inputs[0].data(), inputs[1].data(), inputs[2].data()};
    const std::vector<float*> out = {outputs[0].data(), outputs[1].data()};
    AllocationCounter counter;
    instance->Run(in, out, 0);
    instance->Run(in, out, 30000); // longer than any block before
    for (const PortSetting& s : kHardWork)
    {
        instance->Set(s.symbol, static_cast<float>(s.value));
        instance->Run(in, out, 777);
    }
    for (const char* symbol : {"oversampling", "sidechain", "interstage", "bypass"})
    {
        instance->Set(symbol, instance->Get(symbol) == 0.f ? 1.f : 0.f);
        instance->Run(in, out, 4097);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST_F(LV2Host, UnconnectedPortsAndSharedBuffersAreSafe)
{
    const Channels inputs = Programme(2, 5000);
    const std::vector<PortSetting> settings = {{"input", kInput, 36.}, {"sidechain", kSidechain, 1.}};

    // No side-chain port connected: the detector hears silence, as with a silent side-chain.
    Channels silentKey = inputs;
    std::fill(silentKey[2].begin(), silentKey[2].end(), 0.f);
    LV2TestInstance withoutKey(host, kLV2StereoURI);
    Apply(withoutKey, settings);
    const Channels mainOnly = {inputs[0], inputs[1]};
    ExpectSameSamples(withoutKey.Render(mainOnly, {1000}), Reference(silentKey, 2, settings),
                      "no side-chain port");

    // In-place: each output shares its input's buffer.
    LV2TestInstance inPlace(host, kLV2StereoURI);
    Apply(inPlace, kHardWork);
    Channels buffers = inputs;
    for (std::size_t start = 0; start < 5000; start += 1000)
        inPlace.Run({buffers[0].data() + start, buffers[1].data() + start, buffers[2].data() + start},
                    {buffers[0].data() + start, buffers[1].data() + start}, 1000);
    ExpectSameSamples({buffers[0], buffers[1]}, Reference(inputs, 2, kHardWork), "in place");

    // Nothing connected at all, and a port index the plug-in does not have.
    LV2TestInstance bare(host, kLV2MonoURI);
    lilv_instance_connect_port(bare.Raw(), 1000, nullptr);
    lilv_instance_connect_port(bare.Raw(), bare.PortIndex("input"), nullptr);
    bare.Run({}, {}, 600);
    Channels silence(1, std::vector<float>(600, 0.f));
    Channels out(1, std::vector<float>(600, 1.f));
    bare.Run({silence[0].data()}, {out[0].data()}, 600);
    EXPECT_LT(std::fabs(out[0][599]), 1e-6f);
}

TEST_F(LV2Host, ImpossibleSampleRatesAreRefused)
{
    for (const double rate :
         {0., -44100., std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          8000., DYX::kMaxSampleRate * 2., 1e300})
    {
        LV2TestInstance instance(host, kLV2MonoURI, {rate, true, 0});
        EXPECT_FALSE(instance.Valid()) << rate;
    }
}

TEST_F(LV2Host, UnitsComeFromTheParameterLabels)
{
    const LilvPlugin* plugin = host.Plugin(kLV2StereoURI);
    LilvNode* unitProperty = lilv_new_uri(host.World(), "http://lv2plug.in/ns/extensions/units#unit");
    const DYX dyx;
    struct Expected
    {
        const char* label;
        const char* unit;
    };
    const Expected units[] = {{"dB", "db"}, {"ms", "ms"}, {"Hz", "hz"}, {"%", "pc"}, {"", ""}};
    for (int i = 0; i < kNumParams; ++i)
    {
        const IParam& param = *dyx.GetParam(i);
        if (param.GetKind() == kParamKindNone)
            continue;
        LilvNode* symbol =
            lilv_new_string(host.World(), LV2PortLayout::SymbolFromName(param.GetName()).c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        ASSERT_NE(port, nullptr) << param.GetName();
        LilvNodes* found = lilv_port_get_value(plugin, port, unitProperty);
        std::string unit;
        if (found && lilv_nodes_size(found) == 1)
            unit = lilv_node_as_uri(lilv_nodes_get_first(found));
        lilv_nodes_free(found);
        for (const Expected& e : units)
        {
            if (std::string(param.GetLabel()) == e.label)
            {
                EXPECT_EQ(unit, *e.unit ? std::string("http://lv2plug.in/ns/extensions/units#") + e.unit : "")
                    << param.GetName();
            }
        }
    }
    lilv_node_free(unitProperty);
}

TEST_F(LV2Host, GenericControlsReadRight)
{
    const LilvPlugin* plugin = host.Plugin(kLV2StereoURI);
    LilvWorld* world = host.World();
    const auto uri = [world](const char* text) { return lilv_new_uri(world, text); };
    LilvNode* comment = uri("http://www.w3.org/2000/01/rdf-schema#comment");
    LilvNode* logarithmic = uri("http://lv2plug.in/ns/ext/port-props#logarithmic");
    LilvNode* unitProperty = uri("http://lv2plug.in/ns/extensions/units#unit");
    const DYX dyx;
    const LV2PortLayout layout(LV2Variant::kStereo, dyx);
    // Parameter ports a host should draw with a logarithmic slider: the frequencies, and the times
    // whose own control spreads the low end.
    const std::vector<std::string> logarithmicPorts = {"attack", "release", "highpass_filter", "mid_freq"};
    for (const LV2PortLayout::Port& p : layout.Ports())
    {
        SCOPED_TRACE(p.symbol);
        LilvNode* symbol = lilv_new_string(world, p.symbol.c_str());
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        ASSERT_NE(port, nullptr);
        // Every port says what it does.
        LilvNodes* comments = lilv_port_get_value(plugin, port, comment);
        ASSERT_EQ(comments ? lilv_nodes_size(comments) : 0u, 1u);
        EXPECT_GT(std::strlen(lilv_node_as_string(lilv_nodes_get_first(comments))), 10u);
        lilv_nodes_free(comments);
        const bool isLog =
            std::find(logarithmicPorts.begin(), logarithmicPorts.end(), p.symbol) != logarithmicPorts.end();
        EXPECT_EQ(lilv_port_has_property(plugin, port, logarithmic), isLog);

        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_STREQ(lilv_node_as_string(name), p.paramIdx == kBypass ? "Power" : p.name.c_str());
        lilv_node_free(name);
        if (p.kind == LV2PortLayout::PortKind::kMeter)
        {
            LilvNodes* unit = lilv_port_get_value(plugin, port, unitProperty);
            ASSERT_NE(unit, nullptr);
            EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(unit)),
                         "http://lv2plug.in/ns/extensions/units#coef");
            lilv_nodes_free(unit);
        }
    }
    for (LilvNode* node : {comment, logarithmic, unitProperty})
        lilv_node_free(node);
}

TEST(LV2HostThreaded, StateIsSavedWhileTheAudioThreadRuns)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    LV2TestHost host;
    LV2TestInstance instance(host, kLV2StereoURI);
    ASSERT_TRUE(instance.Valid());
    const Channels inputs = Programme(2, 512);
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            std::vector<std::vector<float>> outputs(2, std::vector<float>(512));
            for (int block = 0; block < 400; ++block)
            {
                instance.Set("input", static_cast<float>(block % 2 ? 10 : 50));
                instance.Run({inputs[0].data(), inputs[1].data(), inputs[2].data()},
                             {outputs[0].data(), outputs[1].data()}, 512);
            }
            done = true;
        });
    int saves = 0;
    int wrong = 0;
    while (!done || saves == 0)
    {
        const std::vector<double> values = ChunkValues(instance.SaveChunk());
        if (values.size() != static_cast<std::size_t>(kNumParams) ||
            !(values[kInput] == 0. || values[kInput] == 10. || values[kInput] == 50.))
            ++wrong;
        ++saves;
    }
    audio.join();
    EXPECT_GT(saves, 0);
    EXPECT_EQ(wrong, 0);
}

} // namespace dyx::test
