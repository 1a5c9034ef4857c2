// The pieces the LV2 bundle is made of that need no host: port symbols, the port layout, the
// Turtle written from the parameter table, and how a port's float becomes a parameter value.

#include "bindings/lv2/LV2Description.h"
#include "bindings/lv2shared/LV2EditorBlockMessages.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2PortValue.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "framework/PlugFactory.h"
#include "plugin/DYX.h"
#include "tests/support/LV2TestHost.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/resize-port/resize-port.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>

namespace dyx::test
{

// Checks what a host reads about the plug-in before any audio runs. The symbol, layout and port
// value tests work on objects built in memory, while the other two read the installed bundle and
// stop with the install log when its path is empty. The layout is built from a DYX and a variant,
// and its indices are compared both with the parameter table and with fixed positions. The Turtle
// is written again from the plug-in description and compared byte for byte with the installed
// files. Each test builds its own objects, so their order does not matter.
TEST(LV2Description, SymbolsAreMadeFromNames)
{
    // Each space or punctuation mark becomes one underscore, and neighbours are not merged: in
    // "Mid-Gain (dB)" the space and the bracket give the two in mid_gain__db_. A leading digit is
    // kept behind an added underscore, and an empty name still yields a usable symbol.
    const struct
    {
        const char* name;
        const char* symbol;
    } cases[] = {{"Input", "input"},
                 {"Highpass Filter", "highpass_filter"},
                 {"High Frequency", "high_frequency"},
                 {"Mid-Gain (dB)", "mid_gain__db_"},
                 {"3 Band", "_3_band"},
                 {"", "_"}};
    for (const auto& c : cases)
        EXPECT_EQ(LV2PortLayout::SymbolFromName(c.name), c.symbol) << c.name;
}

TEST(LV2Description, EveryDeclaredParameterHasOneControlPortWithAValidUniqueSymbol)
{
    const DYX dyx;
    // LV2 symbols: a letter or underscore, then letters, digits and underscores.
    const auto valid = [](const std::string& symbol)
    {
        // std::isalnum is undefined for negative values other than EOF, which a plain char can
        // hold, hence the cast.
        const auto word = [](char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); };
        return !symbol.empty() && !std::isdigit(static_cast<unsigned char>(symbol[0])) &&
               std::all_of(symbol.begin(), symbol.end(), word);
    };
    for (const LV2Variant variant : {LV2Variant::kMono, LV2Variant::kStereo})
    {
        const LV2PortLayout layout(variant, dyx);
        EXPECT_TRUE(layout.SymbolsUnique());
        std::set<std::string> symbols;
        for (const LV2PortLayout::Port& port : layout.Ports())
        {
            EXPECT_TRUE(valid(port.symbol)) << port.symbol;
            symbols.insert(port.symbol);
        }
        // The set drops duplicates, so equal sizes prove uniqueness without relying on
        // SymbolsUnique().
        EXPECT_EQ(symbols.size(), layout.Ports().size());
        int parameterPorts = 0;
        for (int i = 0; i < kNumParams; ++i)
        {
            const int port = layout.ParameterPort(i);
            // A parameter of kind none has no port, so parameter and port indices do not run in
            // step and must be mapped through ParameterPort().
            if (dyx.GetParam(i)->GetKind() == kParamKindNone)
            {
                EXPECT_EQ(port, -1) << i;
                continue;
            }
            // This has to stop the test: a negative port cast to std::size_t would index far
            // outside Ports().
            ASSERT_GE(port, 0) << i;
            EXPECT_EQ(layout.Ports()[static_cast<std::size_t>(port)].paramIdx, i);
            ++parameterPorts;
        }
        EXPECT_EQ(parameterPorts, 14);
        // One below and one past the valid range both answer -1, the same as a parameter without a
        // port.
        EXPECT_EQ(layout.ParameterPort(-1), -1);
        EXPECT_EQ(layout.ParameterPort(kNumParams), -1);
        // Sessions keep port indices: the ports of earlier versions keep theirs (audio, the 14
        // parameters, latency, meter, control, notify) and the readings in dB come after them.
        const int firstAfterParameters = 2 * layout.MainChannels() + 1 + 14;
        // With two main channels this is 2 * 2 + 1 + 14 = 19, which puts the output level, the
        // last port, at 25.
        EXPECT_EQ(layout.LatencyPort(), firstAfterParameters);
        EXPECT_EQ(layout.MeterPort(), firstAfterParameters + 1);
        EXPECT_EQ(layout.EditorInputPort(), firstAfterParameters + 2);
        EXPECT_EQ(layout.EditorOutputPort(), firstAfterParameters + 3);
        EXPECT_EQ(layout.GainReductionPort(), firstAfterParameters + 4);
        EXPECT_EQ(layout.InputLevelPort(), firstAfterParameters + 5);
        EXPECT_EQ(layout.OutputLevelPort(), firstAfterParameters + 6);
        EXPECT_EQ(layout.OutputLevelPort(), layout.PortCount() - 1);
        EXPECT_EQ(layout.Ports()[static_cast<std::size_t>(layout.GainReductionPort())].symbol,
                  "gain_reduction");
        EXPECT_EQ(layout.Ports()[static_cast<std::size_t>(layout.InputLevelPort())].symbol, "input_level");
        EXPECT_EQ(layout.Ports()[static_cast<std::size_t>(layout.OutputLevelPort())].symbol, "output_level");
    }
}

TEST(LV2Description, TheInstalledTurtleIsWhatTheParameterTableWrites)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    std::ifstream in(InstalledLV2Path() + "/dyx.lv2/dyx.ttl", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened reads as an empty string.
    const std::string installed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::unique_ptr<IPluginBase> dyx = MakePlugDescription();
    EXPECT_EQ(installed, WriteLV2Descriptions(*dyx, {"dyx.so", "dyx.ttl"}));
    // And the factory presets are what the preset table writes.
    std::ifstream presets(InstalledLV2Path() + "/dyx.lv2/presets.ttl", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(presets)), std::istreambuf_iterator<char>()),
              WriteLV2Presets(*dyx));
}

TEST(LV2Description, TheNotifyPortAsksForRoomForTheWholeAnswer)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    LV2TestHost host;
    LilvNode* minimumSize = lilv_new_uri(host.World(), LV2_RESIZE_PORT__minimumSize);
    LilvNode* notifySymbol = lilv_new_string(host.World(), "notify");
    for (const char* uri : {kLV2MonoURI, kLV2StereoURI})
    {
        SCOPED_TRACE(uri);
        const LilvPlugin* plugin = host.Plugin(uri);
        ASSERT_NE(plugin, nullptr);
        // Looking the port up by symbol works for both variants, whose port indices differ.
        const LilvPort* notify = lilv_plugin_get_port_by_symbol(plugin, notifySymbol);
        ASSERT_NE(notify, nullptr);
        LilvNodes* sizes = lilv_port_get_value(plugin, notify, minimumSize);
        ASSERT_EQ(lilv_nodes_size(sizes), 1u);
        const int bytes = lilv_node_as_int(lilv_nodes_get_first(sizes));
        // The caller owns the node collection, so the number is copied out before it is freed; the
        // plugin and port pointers belong to lilv.
        lilv_nodes_free(sizes);
        // A sequence holding one patch:Set of the editor block is 128 bytes.
        EXPECT_GE(bytes, 128);
        EXPECT_EQ(static_cast<std::uint32_t>(bytes), LV2EditorBlockMessages::kNotifyBufferBytes);
    }
    lilv_node_free(notifySymbol);
    lilv_node_free(minimumSize);
}

TEST(LV2Description, APortsFloatMeansTheShortestDecimalThatReadsAsIt)
{
    // Widening 0.1f to double gives about 0.10000000149, not the 0.1 that was meant. 16777217 is
    // 2^24 + 1, which a float cannot hold, so the literal itself is already 16777216. A third
    // needs eight digits, as 0.3333333 would read back as a different float.
    const struct
    {
        float port;
        double real;
    } cases[] = {{0.f, 0.},
                 {24.f, 24.},
                 {0.57f, 0.57},
                 {12.3f, 12.3},
                 {-2.7f, -2.7},
                 {163.25f, 163.25},
                 {1e-7f, 1e-7},
                 {0.1f, 0.1},
                 {16777217.f, 16777216.},
                 {-0.f, -0.},
                 {1.f / 3.f, 0.33333334}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(RealFromPortValue(c.port), c.real) << c.port;
        // Never a value the port could not have meant.
        EXPECT_EQ(static_cast<float>(RealFromPortValue(c.port)), c.port);
    }
    // Infinity has no decimal digits to shorten and must come through as it is.
    EXPECT_EQ(RealFromPortValue(std::numeric_limits<float>::infinity()),
              std::numeric_limits<double>::infinity());
    // The exact value is about -3.40282347e38; the shorter decimal lies slightly beyond the float
    // range but still rounds back to the same float.
    EXPECT_EQ(RealFromPortValue(-std::numeric_limits<float>::max()), -3.4028235e38);
}

} // namespace dyx::test
