// What a host learns from the module's description, from instantiating a component and from the
// parameters the effect registers; and the view the GUI factory makes.

#include "bindings/aax/AAXEntry.h"
#include "bindings/aax/HostSimulator.h"
#include "plugin/DYX.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace dyx
{
namespace
{

// Compares false with every number, so a check for "zero or less" alone would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Looks a parameter up by the ID the host uses, and gives null when there is none, which some
// tests expect. The pointer leads into the host's own list, so it must not be used after that host
// is gone.
const AAXHostParameter* FindParameter(const HostSimulator& host, const std::string& id)
{
    for (const AAXHostParameter& parameter : host.Parameters())
    {
        if (parameter.id == id)
            return &parameter;
    }
    return nullptr;
}

TEST(AAXDescription, IdentifiesTheEffect)
{
    // The description can be read without instantiating anything.
    HostSimulator host;
    const AAXEffectDescription& description = host.Description();
    EXPECT_EQ(description.effectID, "com.quenrith.aax.DYX");
    EXPECT_EQ(description.name, "DYX");
    EXPECT_EQ(description.manufacturer, "Quenrith");
    EXPECT_EQ(description.version, 0x60000);
    EXPECT_EQ(description.category, 2);
    EXPECT_NE(description.effectFactory, nullptr);
    EXPECT_NE(description.guiFactory, nullptr);
}

TEST(AAXDescription, OffersMonoAndStereoComponentsEachWithASidechain)
{
    struct Expected
    {
        AAXStemFormat stem;
        const char* native;
        const char* audioSuite;
    };
    // Mono comes first, then stereo. The comparison goes by position, so the order is part of what
    // is checked.
    const Expected expected[] = {{1, "IEF1", "IEA1"}, {0x10002, "IEF2", "IEA2"}};

    HostSimulator host;
    const std::vector<AAXComponentDescription>& components = host.Description().components;
    // Fatal, because the loop below indexes the expected table by the number of components.
    ASSERT_EQ(components.size(), std::size(expected));
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "component " << i);
        const AAXComponentDescription& component = components[i];
        EXPECT_EQ(component.inputStemFormat, expected[i].stem);
        EXPECT_EQ(component.outputStemFormat, expected[i].stem);
        EXPECT_EQ(FourCharText(component.nativeID), expected[i].native);
        EXPECT_EQ(FourCharText(component.audioSuiteID), expected[i].audioSuite);
        EXPECT_EQ(component.manufacturerID, FourCharCode("Quen"));
        EXPECT_EQ(component.productID, FourCharCode("DYX1"));
        EXPECT_TRUE(component.sidechain);
        EXPECT_TRUE(component.bypassAllowed);
        EXPECT_TRUE(component.transportNode);
        EXPECT_EQ(component.midiNodes, 0);
    }
}

TEST(AAXDescription, FourCharTextsShowUnprintableCharactersAsQuestionMarks)
{
    EXPECT_EQ(FourCharText(FourCharCode("DYX1")), "DYX1");
    // The most significant byte comes first: 0x41 is "A", 0x00 and 0x0A cannot be printed, and
    // 0x42 is "B".
    EXPECT_EQ(FourCharText(0x41000A42), "A??B");
}

TEST(AAXInstantiation, PicksTheComponentByChannelCount)
{
    struct Case
    {
        int channels;
        int result;
    };
    const Case cases[] = {{1, kAAXSuccess},
                          {2, kAAXSuccess},
                          {0, kAAXErrorInvalidArgument},
                          {3, kAAXErrorInvalidArgument},
                          {-1, kAAXErrorInvalidArgument}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        HostSimulator host;
        EXPECT_EQ(host.Instantiate(c.channels, 44100.), c.result);
        // After a refusal the host reports no channels and no parameters, the same as before any
        // attempt.
        EXPECT_EQ(host.Channels(), c.result == kAAXSuccess ? c.channels : 0);
        EXPECT_EQ(host.Parameters().empty(), c.result != kAAXSuccess);
    }
}

TEST(AAXInstantiation, RejectsSampleRatesThatAreNotPositiveNumbers)
{
    // Infinity is positive and NaN fails every comparison, so both need more than a test of the
    // sign.
    for (double rate : {0., -44100., kNaN, std::numeric_limits<double>::infinity()})
    {
        SCOPED_TRACE(rate);
        HostSimulator host;
        EXPECT_EQ(host.Instantiate(2, rate), kAAXErrorInvalidArgument);
        EXPECT_EQ(host.Channels(), 0);
    }
}

TEST(AAXInstantiation, TheHostIsTakenAsProToolsWhenItNamesNone)
{
    struct Case
    {
        const char* given;
        const char* identified;
    };
    // A null pointer and an empty string both count as no name; anything else is kept as given.
    const Case cases[] = {{nullptr, "ProTools"}, {"", "ProTools"}, {"Reaper", "Reaper"}};
    for (const Case& c : cases)
    {
        HostSimulator host;
        ASSERT_EQ(host.Instantiate(1, 44100., c.given), kAAXSuccess);
        EXPECT_EQ(host.Plugin().GetHostName(), c.identified);
    }
}

TEST(AAXInstantiation, InitialisationSetsTheSampleRateAndResetsProcessing)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 96000.), kAAXSuccess);
    // The cast holds because a simulator built without a description hosts this plug-in.
    const auto& dyx = static_cast<const DYX&>(host.Plugin());
    EXPECT_EQ(dyx.GetSampleRate(), 96000.);
    // A fresh instance's compressor is set up for 44100 Hz with ratio 4; the reset installs the
    // host's rate and its own starting fields.
    EXPECT_EQ(dyx.Compressor().sampleRate, 96000.);
    // These fields are read straight after the reset, before any block has run. The 10 is neither
    // the fresh compressor's 4 nor the Ratio parameter's default position of 0, so the check
    // depends on no render having happened yet.
    EXPECT_EQ(dyx.Compressor().ratio, 10.);
    EXPECT_EQ(dyx.Compressor().knee, 10.);
    EXPECT_EQ(dyx.CachedRatio(), 2.);
    // Holds for the default state, in which Oversampling is off.
    EXPECT_EQ(host.Latency(), 0);
}

TEST(AAXInstantiation, ANewInstanceReplacesTheOld)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    // Moves Input to its top, so that anything left over from the first instance would show in the
    // second.
    ASSERT_EQ(host.SetParameterNormalised("1", 1.), kAAXSuccess);
    // Instantiating again needs no step in between; the channel count and rate may differ from
    // before.
    ASSERT_EQ(host.Instantiate(1, 48000.), kAAXSuccess);
    double input = -1.;
    ASSERT_EQ(host.GetParameterNormalised("1", input), kAAXSuccess);
    // Both sides must have started over: this is the host's copy, the next check the plug-in's
    // value.
    EXPECT_EQ(input, 0.);
    EXPECT_EQ(host.Plugin().GetParam(kInput)->GetValue(), 0.);
    EXPECT_EQ(host.Channels(), 1);
}

TEST(AAXInstantiation, CallsBeforeInstantiationReportNoEffect)
{
    HostSimulator host;
    double value = 0.;
    std::vector<std::uint8_t> bytes;
    bool equal = false;
    EXPECT_EQ(host.SetParameterNormalised("1", 0.5), kAAXErrorNotInitialised);
    EXPECT_EQ(host.GetParameterNormalised("1", value), kAAXErrorNotInitialised);
    EXPECT_EQ(host.GetChunk(bytes), kAAXErrorNotInitialised);
    // The missing effect is reported before the empty bytes matter.
    EXPECT_EQ(host.SetChunk(bytes), kAAXErrorNotInitialised);
    EXPECT_EQ(host.CompareChunk(bytes, equal), kAAXErrorNotInitialised);
    // This accessor returns a reference and so has no error code to give; it throws instead.
    EXPECT_THROW(host.Plugin(), std::logic_error);
    float sample = 1.f;
    float* outputs[] = {&sample};
    // Without an effect, rendering returns without touching its buffers. The null inputs are not
    // read, and the output keeps its 1 instead of being silenced.
    host.Render(nullptr, outputs, 1);
    EXPECT_EQ(sample, 1.f);
}

TEST(AAXInstantiation, AnEffectInitialisesOnlyOnce)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    // One object plays both roles the plug-in needs from a host. Its rate of 1 Hz and mono format
    // differ from the real host's, so taking them over would show.
    struct NullHost final : AAXController, AAXAutomationDelegate
    {
        double GetSampleRate() const override { return 1.; }
        AAXStemFormat GetInputStemFormat() const override { return kAAXStemFormatMono; }
        AAXStemFormat GetOutputStemFormat() const override { return kAAXStemFormatMono; }
        void SetSignalLatency(int) override {}
        AAXResult TouchParameter(const char*) override { return kAAXSuccess; }
        AAXResult PostSetValueRequest(const char*, double) override { return kAAXSuccess; }
        AAXResult ReleaseParameter(const char*) override { return kAAXSuccess; }
    } other;
    // The second call must fail before it changes anything: the rate stays, and no parameter is
    // registered twice.
    EXPECT_EQ(host.Plugin().Initialize(other, other), kAAXErrorInvalidArgument);
    EXPECT_EQ(host.Plugin().GetSampleRate(), 44100.);
    // The master bypass and 14 of the plug-in's 15 parameters; the meter is left out.
    EXPECT_EQ(host.Parameters().size(), 15u);
}

// ---------------------------------------------------------------------------------------------
// The registered parameters.

struct ExpectedParameter
{
    const char* id;
    const char* name;
    // In the parameter's own unit, not normalised: 100 for a Release of 100 ms.
    double defaultValue;
    // Name of the curve between normalised and plain values.
    const char* taper;
    // 2 for a switch, the number of positions for a choice, 128 for everything registered as
    // continuous.
    int steps;
    AAXParameterType type;
    // What the host shows for the default, unit included where there is one.
    const char* defaultText;
};

constexpr AAXParameterType kContinuous = AAXParameterType::kContinuous;
constexpr AAXParameterType kDiscrete = AAXParameterType::kDiscrete;

// Compares by position, so a changed registration order fails even with the same set of
// parameters. The list of automation flags needs an entry for each expected parameter, as its
// index is not checked.
void ExpectParameters(const HostSimulator& host, const std::vector<ExpectedParameter>& expected,
                      const std::vector<bool>& automatable)
{
    const std::vector<AAXHostParameter>& parameters = host.Parameters();
    // Fatal, since the loop would otherwise read past the shorter list. It leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(parameters.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "parameter " << i << " " << expected[i].name);
        const AAXHostParameter& p = parameters[i];
        EXPECT_EQ(p.id, expected[i].id);
        EXPECT_EQ(p.name, expected[i].name);
        EXPECT_EQ(p.defaultValue, expected[i].defaultValue);
        EXPECT_EQ(p.taper.Name(), expected[i].taper);
        EXPECT_EQ(p.steps, expected[i].steps);
        EXPECT_EQ(p.type, expected[i].type);
        // Goes from the plain default to the normalised one and back to text, so the curve has to
        // work in both directions.
        EXPECT_EQ(p.DisplayText(p.DefaultNormalised()), expected[i].defaultText);
        EXPECT_EQ(p.automatable, automatable[i]);
        // The host starts from the default, as its own display of the value shows.
        double normalised = -1.;
        // The check above starts from the description of the parameter; this one reads the value
        // the host actually holds.
        ASSERT_EQ(host.GetParameterNormalised(p.id, normalised), kAAXSuccess);
        EXPECT_EQ(p.DisplayText(normalised), expected[i].defaultText);
    }
}

TEST(AAXParameters, MasterBypassFirstThenEveryDeclaredParameterWithItsHostFormat)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    // The master bypass is the host's own and separate from the plug-in's "Bypass". The other IDs
    // are the parameter index plus one, so they skip from 10 to 12 where the meter sits. Ratio and
    // the on/off parameters at the end use an integer curve, yet are registered as continuous with
    // 128 steps.
    const std::vector<ExpectedParameter> expected = {
        {"MasterBypassID", "Master Bypass", 0., "boolean", 2, kDiscrete, "bypass"},
        {"1", "Input", 0., "mapping linear", 128, kContinuous, "0.00dB"},
        {"2", "Output", 0., "mapping linear", 128, kContinuous, "0.00dB"},
        {"3", "Attack", 0.5, "mapping pow 2", 128, kContinuous, "0.50ms"},
        {"4", "Release", 100., "mapping pow 2", 128, kContinuous, "100.00ms"},
        {"5", "Ratio", 0., "linear integer", 128, kContinuous, "0"},
        {"6", "Highpass Filter", 20., "mapping linear", 128, kContinuous, "20.00Hz"},
        {"7", "Mix", 100., "mapping linear", 128, kContinuous, "100.00%"},
        {"8", "Mid Freq", 500., "mapping linear", 128, kContinuous, "500.00Hz"},
        {"9", "Mid Gain", 0., "mapping linear", 128, kContinuous, "0.00dB"},
        {"10", "High Frequency", 0., "mapping linear", 128, kContinuous, "0.00dB"},
        {"12", "Bypass", 1., "linear integer", 128, kContinuous, "1"},
        {"13", "Interstage", 0., "linear integer", 128, kContinuous, "0"},
        {"14", "Oversampling", 0., "linear integer", 128, kContinuous, "0"},
        {"15", "Sidechain", 0., "linear integer", 128, kContinuous, "0"},
    };
    ExpectParameters(host, expected, std::vector<bool>(expected.size(), true));
    // The meter's slot carries the needle reading only; the host never sees it.
    EXPECT_EQ(FindParameter(host, "11"), nullptr);
}

TEST(AAXParameters, HostDisplaysValuesInItsOwnFormat)
{
    struct Case
    {
        const char* id;
        double normalised;
        const char* text;
    };
    // Ratio has positions 0 to 3, so 0.5 gives 1.5, shown as 2. Release squares its travel: 0.5
    // becomes 0.25, a quarter of the way from its lowest to its highest time. Attack at -0.5 would
    // square to the same 0.25, so the limit has to be applied before the curve. The master bypass
    // turns on only from the upper half, hence 0.49 still reads "bypass".
    const Case cases[] = {
        {"5", 1., "3"}, // Ratio as a plain integer, not its "12:1"
        {"5", 0.5, "2"},
        {"14", 1., "1"}, // Oversampling likewise
        {"MasterBypassID", 1., "on"},
        {"MasterBypassID", 0.49, "bypass"},
        {"4", 0.5, "163.25ms"}, // Release's power curve at the middle of its travel
        {"2", 0., "-30.00dB"},
        {"10", 1., "0.00dB"},
        {"9", 0.5, "0.00dB"},
        {"1", 1.5, "60.00dB"}, // beyond the end: the end
        {"3", -0.5, "0.10ms"}, // before the start: the start, not a point folded back by the curve
    };
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(1, 44100.), kAAXSuccess);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.normalised);
        const AAXHostParameter* parameter = FindParameter(host, c.id);
        // Fatal, so an unknown ID ends the test instead of dereferencing null.
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->DisplayText(c.normalised), c.text);
    }
}

// A plug-in with the kinds DYX does not use: a two-state switch, a multi-position switch, a
// parameter hidden from automation and a labelled value whose current value has a text.
enum ESwitchesParams
{
    kPower,
    kMode,
    kTrim,
    // Has to stay last: it is the parameter count given to the configuration.
    kNumSwitchesParams
};

// The channel list names no side-chain input, which the test of components without a side-chain
// relies on. Being static, the object outlives every description and instance that refers to it.
constexpr Config kSwitchesConfig = {
    .nParams = kNumSwitchesParams,
    .channelIOStr = "1-1 2-2",
    .pluginName = "Switches",
    .productName = "Switches",
    .mfrName = "Tester",
    .vendorVersion = 0x00010203,
    .uniqueID = FourCharCode("Swch"),
    .mfrID = FourCharCode("Test"),
};

class SwitchesPlugin final : public IPlugAAX
{
public:
    // The base class gets the configuration first, and with it the number of parameters; only then
    // can they be defined by index.
    explicit SwitchesPlugin(const InstanceInfo& info) : IPlugAAX(info, kSwitchesConfig)
    {
        // The name is followed by the default, and the flag keeps this one parameter from
        // automation.
        GetParam(kPower)->DefineBool("Power", true, "", kParamNotAutomatable, "", "Off", "On");
        // The default is position 1 of three, so "Medium".
        GetParam(kMode)->DefineEnum("Mode", 1, 3, "", kParamNoFlags, "", {"Soft", "Medium", "Hard"});
        GetParam(kTrim)->DefineFloat("Trim", 0., -12., 12., 0.5, "dB");
        // Zero is also the default, so the current value has a text at the moment the parameter is
        // registered with the host.
        GetParam(kTrim)->AddDisplayText(0., "unity");
    }
    // Empty because no test renders through this plug-in.
    void RenderBlock(sample**, sample**, int) override {}
};

// A plain function whose address goes into the description; the caller owns the instance it gets.
std::unique_ptr<IPlugAAX> MakeSwitches(const InstanceInfo& info)
{
    return std::make_unique<SwitchesPlugin>(info);
}

// Builds the description through the same function and GUI factory a real module would use. The
// identity is a local, but the configuration it points to is static.
AAXEffectDescription DescribeSwitches()
{
    AAXPlugIdentity identity;
    identity.config = &kSwitchesConfig;
    identity.effectIDPrefix = "org.example";
    identity.category = 1;
    // Mono first, then stereo, in both lists; the second component takes the second ID.
    identity.nativeIDs = {FourCharCode("SWN1"), FourCharCode("SWN2")};
    identity.audioSuiteIDs = {FourCharCode("SWA1"), FourCharCode("SWA2")};
    return DescribeEffect(identity, &MakeSwitches, &MakeEffectGUI);
}

TEST(AAXParameters, SwitchesAreDiscreteWithTheirTextsAndFlagsReachTheHost)
{
    HostSimulator host(DescribeSwitches());
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    const std::vector<ExpectedParameter> expected = {
        {"MasterBypassID", "Master Bypass", 0., "boolean", 2, kDiscrete, "bypass"},
        {"1", "Power", 1., "linear integer", 2, kDiscrete, "On"},
        {"2", "Mode", 1., "linear integer", 3, kDiscrete, "Medium"},
        // The label is left out where the value has a text, and the host shows numbers only.
        {"3", "Trim", 0., "mapping linear", 128, kContinuous, "0.00"},
    };
    // Master Bypass, Power, Mode and Trim in turn: only Power was defined with the flag against
    // automation.
    ExpectParameters(host, expected, {true, false, true, true});
    // With three positions, 0 is "Soft", 0.5 is "Medium" and 1 is "Hard".
    EXPECT_EQ(FindParameter(host, "2")->DisplayText(1.), "Hard");
}

TEST(AAXDescription, WithoutSidechainConfigurationsTheComponentsHaveNoSidechain)
{
    const AAXEffectDescription description = DescribeSwitches();
    // The ID is composed from the prefix, "aax" and the plug-in's name, joined by dots.
    EXPECT_EQ(description.effectID, "org.example.aax.Switches");
    ASSERT_EQ(description.components.size(), 2u);
    for (const AAXComponentDescription& component : description.components)
        EXPECT_FALSE(component.sidechain);
    EXPECT_EQ(FourCharText(description.components[1].nativeID), "SWN2");
}

// ---------------------------------------------------------------------------------------------
// The view.

std::vector<std::uint8_t> WithEditorBlock(std::vector<std::uint8_t> chunk, std::int32_t width,
                                          std::int32_t height, float scale)
{
    // The numbers are turned into unsigned words so that they can be shifted: a width of -1
    // becomes 0xFFFFFFFF, and the scale keeps its exact bit pattern, NaN included.
    const std::uint32_t words[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                   std::bit_cast<std::uint32_t>(scale)};
    // Writes each word with its lowest byte first, whatever the byte order of the machine. 955 is
    // 0x3BB, so the chunk begins BB 03 00 00. The chunk must hold at least 12 bytes, as the index
    // is not checked; it is a copy, so the caller's bytes stay as they were.
    for (std::size_t w = 0; w < 3; ++w)
        for (std::size_t b = 0; b < 4; ++b)
            chunk[4 * w + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
    return chunk;
}

TEST(AAXView, SizeIsTheRememberedEditorSizeElseTheConfiguredOne)
{
    struct Case
    {
        std::int32_t width;
        std::int32_t height;
        float scale;
        AAXViewSize size;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The view is the editor's size times its scale, in whole pixels: 955 times 1.5 is 1432.5 and
    // gives 1432, while 258 times 1.5 is exactly 387. An all-zero block, as stored when no editor
    // was open, falls back to the configured size.
    const Case cases[] = {
        {955, 258, 1.5f, {1432, 387}},
        {955, 258, 2.f, {1910, 516}},
        {0, 0, 0.f, {955, 258}},
        // Values no editor writes, as a damaged chunk may hold them: the block is ignored as a
        // whole (no side limited apart from the other), and the view has the editor's own size.
        {955, 258, 0.25f, {955, 258}},
        {5000, 5000, 1.f, {955, 258}},
        {477, 516, 1.f, {955, 258}},
        {955, 258, nan, {955, 258}},
        {-1, 258, 1.f, {955, 258}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        // A new host for each case, so that a size remembered from one cannot decide the next.
        HostSimulator host;
        ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
        // Before any restore there is nothing to remember, so the configured size must come back.
        AAXViewSize size = host.ViewSize();
        EXPECT_EQ(size.width, 955);
        EXPECT_EQ(size.height, 258);

        std::vector<std::uint8_t> chunk;
        ASSERT_EQ(host.GetChunk(chunk), kAAXSuccess);
        // The chunk is this host's own with only its first 12 bytes replaced. The call succeeds
        // even for a damaged block: the block is ignored and the state is not refused.
        ASSERT_EQ(host.SetChunk(WithEditorBlock(chunk, c.width, c.height, c.scale)), kAAXSuccess);
        size = host.ViewSize();
        EXPECT_EQ(size.width, c.size.width);
        EXPECT_EQ(size.height, c.size.height);
    }
}

// Stands in for an open editor and notes each highlight request in the order it arrives, so a test
// can see both what got through and what did not.
class RecordingControls final : public EditorControls
{
public:
    struct Highlight
    {
        int paramIdx;
        bool highlighted;
        int color;
        bool operator==(const Highlight&) const = default;
    };

    // Value updates are ignored, as only highlights are under test.
    void SetParamValueFromHost(int, double) override {}
    void SetParamHighlight(int paramIdx, bool highlighted, int color) override
    {
        highlights.push_back({paramIdx, highlighted, color});
    }

    std::vector<Highlight> highlights;
};

TEST(AAXView, HighlightsNeedAnOpenEditorAndAParameterWithControls)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    // The ID is valid, but with no editor attached there is no control to highlight, and the same
    // error is returned as for an unknown ID.
    EXPECT_EQ(host.HighlightParameter("1", true, 0), kAAXErrorInvalidParameterID);

    RecordingControls controls;
    // The plug-in is given a pointer to an object it does not own. The object is declared after
    // the host and so destroyed before it, which makes the detaching below necessary.
    host.Plugin().AttachEditorControls(&controls);
    EXPECT_EQ(host.HighlightParameter("5", true, 3), kAAXSuccess);
    // The master bypass is a host parameter without a plug-in parameter behind it; the meter, ID
    // 11, is the reverse.
    EXPECT_EQ(host.HighlightParameter("MasterBypassID", true, 3), kAAXErrorInvalidParameterID);
    EXPECT_EQ(host.HighlightParameter("11", true, 3), kAAXErrorInvalidParameterID);
    EXPECT_EQ(host.HighlightParameter("15", false, 1), kAAXSuccess);
    // Once detached, even the ID that worked before is refused.
    host.Plugin().AttachEditorControls(nullptr);
    EXPECT_EQ(host.HighlightParameter("5", false, 3), kAAXErrorInvalidParameterID);

    // Exactly the two accepted calls, in order. IDs 5 and 15 arrive as parameter indices, with
    // flag and colour passed on unchanged; the refused calls left no trace.
    const std::vector<RecordingControls::Highlight> expected = {{kRatio, true, 3}, {kSidechain, false, 1}};
    EXPECT_EQ(controls.highlights, expected);
}

} // namespace
} // namespace dyx
