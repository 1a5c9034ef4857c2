/*
 * Pins down what a newly built DYX tells a host about itself and how its parameters behave. The
 * parameter tests go from the declared ranges, shapes and texts to the cached values, which hold
 * the same settings in another form: a factor instead of decibels, a ratio instead of a list
 * index. A cached value follows its parameter when OnParamChange is called with the parameter's
 * index. Each test builds its own plug-in, so no setting carries over from one to the next.
 */
#include "plugin/DYX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace dyx
{
namespace
{

TEST(PluginIdentity, ConfigurationRecord)
{
    DYX plugin;
    const Config& c = plugin.GetConfig();
    // The fourteen parameters of the table below plus the meter slot.
    EXPECT_EQ(c.nParams, 15);
    EXPECT_EQ(c.nPresets, 1);
    EXPECT_STREQ(c.channelIOStr, "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2");
    EXPECT_STREQ(plugin.GetPluginName(), "DYX");
    EXPECT_STREQ(plugin.GetProductName(), "DYX");
    EXPECT_STREQ(plugin.GetMfrName(), "Quenrith");
    // The major version sits in the upper 16 bits, so 6 gives 0x00060000, and the text on the next
    // line has to change along with it.
    EXPECT_EQ(plugin.GetPluginVersion(), 0x00060000);
    EXPECT_EQ(plugin.GetPluginVersionString(), "6.0.0");
    // Hosts commonly find a plug-in in saved sessions by such codes, so changing one can leave old
    // sessions without their plug-in.
    EXPECT_EQ(plugin.GetUniqueID(), 0x44595831); // 'D' 'Y' 'X' '1'
    EXPECT_EQ(plugin.GetMfrID(), 0x5175656E);    // 'Q' 'u' 'e' 'n'
    EXPECT_EQ(c.latency, 0);
    EXPECT_FALSE(c.plugDoesMidiIn || c.plugDoesMidiOut || c.plugDoesMPE);
    EXPECT_TRUE(c.plugDoesChunks);
    EXPECT_EQ(c.plugType, kPluginTypeEffect);
    EXPECT_TRUE(c.plugHasUI);
    EXPECT_EQ(c.plugWidth, 955);
    EXPECT_EQ(c.plugHeight, 258);
    // The limits are half and double the default size: 955 x 258 gives 477 x 129, with the half
    // pixel dropped, and 1910 x 516.
    EXPECT_EQ(c.plugMinWidth, 477);
    EXPECT_EQ(c.plugMinHeight, 129);
    EXPECT_EQ(c.plugMaxWidth, 1910);
    EXPECT_EQ(c.plugMaxHeight, 516);
    EXPECT_FALSE(c.plugHostResize);
    EXPECT_STREQ(c.bundleID, "");
}

// One row of expectations. The rows are filled by position, so the order of the fields here must
// match the table.
struct Declaration
{
    int index;
    const char* name;
    int kind;
    double defaultValue, min, max, step;
    const char* label;
    double exponent; // 0 for a linear shape
    // The position of a text is the value it stands for; the list is empty where a parameter has
    // no texts.
    std::vector<const char*> texts;
};

TEST(PluginParameters, FourteenDeclarationsAsTabled)
{
    const Declaration table[] = {
        {kInput, "Input", kParamKindFloat, 0, 0, 60, 1, "dB", 0, {}},
        {kOutput, "Output", kParamKindFloat, 0, -30, 30, 1, "dB", 0, {}},
        {kAttack, "Attack", kParamKindFloat, 0.5, 0.1, 2, 0.01, "ms", 2, {}},
        {kRelease, "Release", kParamKindFloat, 100, 27, 572, 1, "ms", 2, {}},
        {kRatio, "Ratio", kParamKindInt, 0, 0, 3, 1, "", 0, {"2:1", "4:1", "8:1", "12:1"}},
        {kHighpass, "Highpass Filter", kParamKindFloat, 20, 20, 500, 1, "Hz", 0, {}},
        {kMix, "Mix", kParamKindFloat, 100, 0, 100, 1, "%", 0, {}},
        {kMidFreq, "Mid Freq", kParamKindFloat, 500, 500, 10000, 1, "Hz", 0, {}},
        {kMidGain, "Mid Gain", kParamKindFloat, 0, -6, 6, 0.1, "dB", 0, {}},
        {kHighFreq, "High Frequency", kParamKindFloat, 0, -10, 0, 0.1, "dB", 0, {}},
        {kBypass, "Bypass", kParamKindInt, 1, 0, 1, 1, "", 0, {}},
        {kInterstage, "Interstage", kParamKindInt, 0, 0, 1, 1, "", 0, {}},
        {kOversampling,
         "Oversampling",
         kParamKindInt,
         0,
         0,
         1,
         1,
         "",
         0,
         {"Oversampling Off", "Oversampling On"}},
        {kSidechain, "Sidechain", kParamKindInt, 0, 0, 1, 1, "", 0, {}},
    };

    DYX plugin;
    ASSERT_EQ(plugin.NParams(), kNumParams);
    for (const Declaration& d : table)
    {
        SCOPED_TRACE(d.name);
        const IParam& p = *plugin.GetParam(d.index);
        EXPECT_STREQ(p.GetName(), d.name);
        EXPECT_EQ(p.GetKind(), d.kind);
        EXPECT_EQ(p.GetDefault(), d.defaultValue);
        // A new instance starts at its defaults, without a preset or a host call having to set
        // them.
        EXPECT_EQ(p.GetValue(), d.defaultValue);
        EXPECT_EQ(p.GetMin(), d.min);
        EXPECT_EQ(p.GetMax(), d.max);
        EXPECT_EQ(p.GetStep(), d.step);
        EXPECT_STREQ(p.GetLabel(), d.label);
        EXPECT_STREQ(p.GetGroup(), "");
        EXPECT_EQ(p.GetUnit(), kParamUnitCustom);
        EXPECT_EQ(p.IsStepped(), d.kind == kParamKindInt);
        // With the stepped bit masked out nothing may remain, so a newly added flag on a parameter
        // fails here.
        EXPECT_EQ(p.GetFlags() & ~kParamStepped, 0);
        // The cast gives null for a different shape, which is read as exponent 0 to match the
        // table. As that alone would accept an unknown shape, the branch below also insists on a
        // linear one.
        const auto* pow = dynamic_cast<const ShapePowCurve*>(&p.GetShape());
        EXPECT_EQ(pow ? pow->exponent : 0., d.exponent);
        if (!pow)
        {
            EXPECT_NE(dynamic_cast<const ShapeLinear*>(&p.GetShape()), nullptr);
        }
        // Has to stop the test on a mismatch, because the loop indexes the table's texts by the
        // plug-in's count.
        ASSERT_EQ(p.DisplayTextCount(), static_cast<int>(d.texts.size()));
        for (int t = 0; t < p.DisplayTextCount(); ++t)
        {
            // Starts at a value no text has, so a call that leaves it unwritten is noticed.
            double value = -1;
            EXPECT_STREQ(p.DisplayTextAt(t, &value), d.texts[t]);
            EXPECT_EQ(value, t);
        }
    }
}

TEST(PluginParameters, MeterSlotStaysUndeclared)
{
    DYX plugin;
    // The slot does exist, so the pointer can be used, but it has no kind and no name, just the
    // range 0 to 1.
    const IParam& meter = *plugin.GetParam(kMeter);
    EXPECT_EQ(meter.GetKind(), kParamKindNone);
    EXPECT_STREQ(meter.GetName(), "");
    EXPECT_EQ(meter.GetMin(), 0.);
    EXPECT_EQ(meter.GetMax(), 1.);
    EXPECT_EQ(meter.GetValue(), 0.);
    // The valid indices end at kNumParams - 1; an index outside them gives null and not a
    // neighbouring parameter.
    EXPECT_EQ(plugin.GetParam(kNumParams), nullptr);
    EXPECT_EQ(plugin.GetParam(-1), nullptr);
}

TEST(PluginParameters, ValueTextsAsTheEditorShowsThem)
{
    DYX plugin;
    const char* ratios[] = {"2:1", "4:1", "8:1", "12:1"};
    for (int v = 0; v < 4; ++v)
    {
        plugin.GetParam(kRatio)->SetValue(v);
        std::string text;
        plugin.GetParam(kRatio)->FormatDisplayWithLabel(text);
        EXPECT_EQ(text, ratios[v]);
    }
    std::string text;
    plugin.GetParam(kOversampling)->SetValue(1);
    plugin.GetParam(kOversampling)->FormatDisplayWithLabel(text);
    EXPECT_EQ(text, "Oversampling On");
    // Without texts of its own the parameter shows its number. The string still holds the previous
    // result, so this also shows that the call replaces the text and does not append to it.
    plugin.GetParam(kSidechain)->FormatDisplayWithLabel(text);
    EXPECT_EQ(text, "0");
    // With exponent 2 the midpoint lies a quarter of the way up the range: 0.1 + 1.9 * 0.25 =
    // 0.575, and below 27 + 545 * 0.25 = 163.25.
    EXPECT_DOUBLE_EQ(plugin.GetParam(kAttack)->RealFromNormalised(0.5), 0.575);
    EXPECT_DOUBLE_EQ(plugin.GetParam(kRelease)->RealFromNormalised(0.5), 163.25);
}

// The cached values must agree with the declared defaults before any OnParamChange: 0 dB is factor
// 1, ratio index 0 is 2, and a mix of 100 % is 1.
TEST(PluginParameters, CachedValuesHoldTheDefaultsBeforeAnyAudio)
{
    DYX plugin;
    EXPECT_EQ(plugin.CachedInputDb(), 0.);
    EXPECT_EQ(plugin.CachedOutputFactor(), 1.);
    EXPECT_EQ(plugin.CachedAttackMs(), 0.5);
    EXPECT_EQ(plugin.CachedReleaseMs(), 100.);
    EXPECT_EQ(plugin.CachedRatio(), 2.);
    EXPECT_EQ(plugin.CachedHighpassHz(), 20.);
    EXPECT_EQ(plugin.CachedMix(), 1.);
    EXPECT_EQ(plugin.CachedMidFreqHz(), 500.);
    EXPECT_EQ(plugin.CachedMidGainDb(), 0.);
    EXPECT_EQ(plugin.CachedHighFreqDb(), 0.);
    EXPECT_EQ(plugin.CachedBypass(), 1);
    EXPECT_EQ(plugin.CachedInterstage(), 0);
    EXPECT_EQ(plugin.CachedOversampleFactor(), 0);
    EXPECT_EQ(plugin.CachedOversampleLatency(), 0);
    EXPECT_EQ(plugin.CachedSidechain(), 0);
}

TEST(PluginParameters, OnParamChangeWritesTheCachedForm)
{
    DYX plugin;
    auto change = [&plugin](int index, double value)
    {
        // The value has to be set first, as OnParamChange receives only the index and takes the
        // value from the parameter.
        plugin.GetParam(index)->SetValue(value);
        plugin.OnParamChange(index);
    };

    change(kInput, 24);
    EXPECT_EQ(plugin.CachedInputDb(), 24.);
    change(kOutput, -30);
    EXPECT_EQ(plugin.CachedOutputFactor(), std::pow(10., -30. / 20.));
    // The line above repeats the conversion formula; this one checks it against a number worked
    // out separately, 10 to the power -1.5.
    EXPECT_NEAR(plugin.CachedOutputFactor(), 0.0316, 1e-4);
    change(kAttack, 1.25);
    EXPECT_EQ(plugin.CachedAttackMs(), 1.25);
    change(kRelease, 300);
    EXPECT_EQ(plugin.CachedReleaseMs(), 300.);
    const double ratios[] = {2., 4., 8., 12.};
    for (int n = 0; n < 4; ++n)
    {
        change(kRatio, n);
        EXPECT_EQ(plugin.CachedRatio(), ratios[n]);
    }
    change(kHighpass, 180);
    EXPECT_EQ(plugin.CachedHighpassHz(), 180.);
    change(kMix, 50);
    EXPECT_EQ(plugin.CachedMix(), 0.5);
    change(kMidFreq, 2500);
    EXPECT_EQ(plugin.CachedMidFreqHz(), 2500.);
    change(kMidGain, -4.5);
    EXPECT_EQ(plugin.CachedMidGainDb(), -4.5);
    change(kHighFreq, -10);
    EXPECT_EQ(plugin.CachedHighFreqDb(), -10.);
    change(kBypass, 0);
    EXPECT_EQ(plugin.CachedBypass(), 0);
    change(kInterstage, 1);
    EXPECT_EQ(plugin.CachedInterstage(), 1);
    change(kOversampling, 1);
    // Switched on, the factor is 2 with a latency of 64; switched off, both are 0, so a factor of
    // 0 and not 1 means no oversampling.
    EXPECT_EQ(plugin.CachedOversampleFactor(), 2);
    EXPECT_EQ(plugin.CachedOversampleLatency(), 64);
    change(kOversampling, 0);
    EXPECT_EQ(plugin.CachedOversampleFactor(), 0);
    EXPECT_EQ(plugin.CachedOversampleLatency(), 0);
    change(kSidechain, 1);
    EXPECT_EQ(plugin.CachedSidechain(), 1);
}

TEST(PluginParameters, IgnoredIndicesChangeNothing)
{
    DYX plugin;
    // A value other than the initial 0 shows at the end that the ignored call did not reset the
    // slot either.
    plugin.GetParam(kMeter)->SetValue(0.7);
    // The casts give the braced list a single type, without which it would not compile. The
    // indices are the meter, one past the end, far past it and a negative one.
    for (int index : {int(kMeter), int(kNumParams), 99, -1})
        plugin.OnParamChange(index);
    EXPECT_EQ(plugin.CachedInputDb(), 0.);
    EXPECT_EQ(plugin.CachedOutputFactor(), 1.);
    EXPECT_EQ(plugin.CachedRatio(), 2.);
    EXPECT_EQ(plugin.CachedMix(), 1.);
    EXPECT_EQ(plugin.CachedBypass(), 1);
    EXPECT_EQ(plugin.CachedSidechain(), 0);
    EXPECT_EQ(plugin.GetParam(kMeter)->GetValue(), 0.7);
}

} // namespace
} // namespace dyx
