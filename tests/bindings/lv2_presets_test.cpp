// The factory presets in the installed LV2 bundle, as hosts find and load them through lilv: each
// one listed for both plug-ins, restoring the plug-in's own chunk with port values that agree, and
// rendering exactly what `dyx render --preset` renders.

#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "plugin/DYX.h"
#include "plugin/DYXPresets.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/Process.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#ifdef DYX_TEST_HAVE_APP
#include "app/presets/PresetMaterial.h"
#endif

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

std::string PresetURI(const FactoryPreset& preset)
{
    return kLV2PresetURIPrefix + PresetSlug(preset);
}

// The presets lilv relates to a plug-in, by URI, with their labels.
std::map<std::string, std::string> RelatedPresets(LV2TestHost& host, const char* pluginURI)
{
    LilvWorld* world = host.World();
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(host.Plugin(pluginURI), presetClass);
    std::map<std::string, std::string> presets;
    LILV_FOREACH(nodes, i, related)
    {
        const LilvNode* preset = lilv_nodes_get(related, i);
        lilv_world_load_resource(world, preset);
        LilvNode* name = lilv_world_get(world, preset, label, nullptr);
        presets[lilv_node_as_uri(preset)] = name ? lilv_node_as_string(name) : "";
        lilv_node_free(name);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return presets;
}

struct PortValues
{
    LV2TestInstance* instance;
    LV2_URID floatType;
    std::map<std::string, float> seen;
};

// Loads the preset as a host's preset menu does: the state from the bundle, its port values set
// through the host's callback, then the plug-in's own state restored.
std::map<std::string, float> LoadPreset(LV2TestHost& host, LV2TestInstance& instance, const std::string& uri)
{
    LilvNode* node = lilv_new_uri(host.World(), uri.c_str());
    lilv_world_load_resource(host.World(), node);
    LilvState* state = lilv_state_new_from_world(host.World(), host.MapFeature(), node);
    lilv_node_free(node);
    if (!state)
    {
        ADD_FAILURE() << "lilv could not read the preset " << uri;
        return {};
    }
    PortValues ports{&instance, host.Map(LV2_ATOM__Float), {}};
    lilv_state_restore(
        state, instance.Raw(),
        [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
        {
            auto* p = static_cast<PortValues*>(data);
            ASSERT_EQ(type, p->floatType);
            ASSERT_EQ(size, sizeof(float));
            float v = 0.f;
            std::memcpy(&v, value, sizeof v);
            p->seen[symbol] = v;
            p->instance->Set(symbol, v);
        },
        &ports, 0, nullptr);
    lilv_state_free(state);
    return ports.seen;
}

} // namespace

TEST(LV2Presets, BothPluginsListEveryFactoryPresetByName)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    LV2TestHost host;
    std::map<std::string, std::string> expected;
    for (const FactoryPreset& preset : FactoryPresets())
        expected[PresetURI(preset)] = preset.name;
    for (const char* uri : {kLV2MonoURI, kLV2StereoURI})
        EXPECT_EQ(RelatedPresets(host, uri), expected) << uri;
}

TEST(LV2Presets, LoadingOneRestoresItsChunkAndSetsEveryControlToMatch)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    LV2TestHost host;
    const DYX plugin;
    for (const char* uri : {kLV2MonoURI, kLV2StereoURI})
        for (const FactoryPreset& preset : FactoryPresets())
        {
            SCOPED_TRACE(std::string(uri) + " " + preset.name);
            LV2TestInstance instance(host, uri);
            ASSERT_TRUE(instance.Valid());
            const std::map<std::string, float> ports = LoadPreset(host, instance, PresetURI(preset));
            const std::vector<std::uint8_t> chunk = FactoryPresetChunk(preset);
            // Before and after a block: the port values agree with the chunk, so the run changes nothing.
            EXPECT_EQ(instance.SaveChunk(), chunk);
            instance.Render({std::vector<float>(64), std::vector<float>(64), std::vector<float>(64)}, {64});
            EXPECT_EQ(instance.SaveChunk(), chunk);

            EXPECT_EQ(ports.size(), 14u);
            const std::vector<double> values = ChunkValues(chunk);
            const LV2PortLayout layout(
                std::string(uri) == kLV2MonoURI ? LV2Variant::kMono : LV2Variant::kStereo, plugin);
            for (const LV2PortLayout::Port& port : layout.Ports())
                if (port.kind == LV2PortLayout::PortKind::kParameter)
                {
                    ASSERT_EQ(ports.count(port.symbol), 1u) << port.symbol;
                    EXPECT_EQ(ports.at(port.symbol),
                              static_cast<float>(values[static_cast<std::size_t>(port.paramIdx)]))
                        << port.symbol;
                }
        }
}

#ifdef DYX_TEST_HAVE_APP
// What a host plays after loading a preset is what the tool renders with it, to the bit.
TEST(LV2Presets, EachRendersExactlyLikeTheToolsPreset)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    LV2TestHost host;
    TempFolder folder;
    for (const FactoryPreset& preset : FactoryPresets())
    {
        SCOPED_TRACE(preset.name);
        const Programme programme = SynthesiseMaterial(preset.material);
        // Two seconds of each are enough to cover attack, release and the switches.
        Wav in;
        in.sampleRate = programme.sampleRate;
        for (const auto& channel : programme.channels)
            in.channels.emplace_back(channel.begin(), channel.begin() + 2 * programme.sampleRate);
        const std::string name = PresetSlug(preset) + "-in.wav";
        ASSERT_TRUE(WriteWav(folder / name, in));
        const ToolRun run =
            RunTool({"render", name, "out.wav", "--preset", preset.name, "--raw", "--force", "--quiet"},
                    folder.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        Wav expected;
        ASSERT_TRUE(ReadWav(folder / "out.wav", expected));

        LV2TestInstance instance(host, in.channels.size() == 1 ? kLV2MonoURI : kLV2StereoURI);
        ASSERT_TRUE(instance.Valid());
        LoadPreset(host, instance, PresetURI(preset));
        LV2TestInstance::Channels inputs = in.channels;
        inputs.emplace_back(in.Frames(), 0.f); // the side-chain input, silent
        const LV2TestInstance::Channels actual = instance.Render(inputs, {512, 100, 1000});
        ASSERT_EQ(actual.size(), expected.channels.size());
        for (std::size_t c = 0; c < actual.size(); ++c)
        {
            ASSERT_EQ(actual[c].size(), expected.channels[c].size());
            EXPECT_EQ(
                std::memcmp(actual[c].data(), expected.channels[c].data(), actual[c].size() * sizeof(float)),
                0)
                << "channel " << c;
        }
        bool changed = false;
        for (std::size_t i = 0; i < in.Frames(); ++i)
            changed |= actual[0][i] != in.channels[0][i];
        EXPECT_TRUE(changed);
    }
}
#endif

} // namespace dyx::test
