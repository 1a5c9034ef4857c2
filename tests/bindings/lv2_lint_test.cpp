// What LV2's linter checks in a plug-in's description, read from the installed bundle through lilv:
// a short description, a maintainer with a home page, a release version, port groups that tell a
// host which inputs form the stereo pair and which is whose side-chain, units wherever a unit
// applies, and the extensions the module offers declared.

#include "bindings/lv2/LV2Description.h"
#include "bindings/lv2/LV2InlineDisplay.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "plugin/DYX.h"
#include "tests/support/LV2TestHost.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

// Both prefixes end in their separator, so a test gets a full URI by appending a term's bare name,
// as in kPG followed by "mainInput".
constexpr const char* kPG = "http://lv2plug.in/ns/ext/port-groups#";
constexpr const char* kLV2 = "http://lv2plug.in/ns/lv2core#";

// The description read back from the world, by subject and predicate.
class Graph
{
public:
    // The world is borrowed, not owned: it belongs to the test host, which has to outlive the
    // Graph.
    explicit Graph(LilvWorld* world) : mWorld(world) {}

    // Leaving the object of the pattern null makes it a wildcard, so every object stated for the
    // subject and predicate comes back, copied into strings. An empty list means that nothing was
    // stated. The subject is always turned into a URI node, so a result can be passed back in as a
    // subject only if it is a URI itself.
    std::vector<std::string> Objects(const std::string& subject, const std::string& predicate) const
    {
        LilvNode* s = lilv_new_uri(mWorld, subject.c_str());
        LilvNode* p = lilv_new_uri(mWorld, predicate.c_str());
        std::vector<std::string> found;
        LilvNodes* nodes = lilv_world_find_nodes(mWorld, s, p, nullptr);
        LILV_FOREACH(nodes, i, nodes)
        {
            const LilvNode* node = lilv_nodes_get(nodes, i);
            // A blank node's identifier gets the "_:" prefix, which keeps it from being taken for
            // a URI or a literal with the same text.
            found.push_back(lilv_node_is_blank(node) ? std::string("_:") + lilv_node_as_blank(node)
                                                     : lilv_node_as_string(node));
        }
        // The nodes read in the loop belong to this collection, so it can be freed only once their
        // strings have been copied.
        lilv_nodes_free(nodes);
        lilv_node_free(p);
        lilv_node_free(s);
        return found;
    }
    // Returns the value only when there is exactly one. None and several both give an empty
    // string, so a test that expects a non-empty result also fails on a duplicate statement.
    std::string One(const std::string& subject, const std::string& predicate) const
    {
        const std::vector<std::string> all = Objects(subject, predicate);
        return all.size() == 1 ? all[0] : std::string();
    }

private:
    LilvWorld* mWorld;
};

bool Contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Ties the variant that LV2PortLayout is built from to the URI under which lilv finds the same
// plug-in, so that expected and installed values are compared for the same one.
struct Variant
{
    LV2Variant variant;
    const char* uri;
};
constexpr Variant kVariants[] = {{LV2Variant::kMono, kLV2MonoURI}, {LV2Variant::kStereo, kLV2StereoURI}};

class LV2Lint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // bundle being installed and on both plug-ins being found.
        ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
        for (const Variant& v : kVariants)
        {
            ASSERT_NE(host.Plugin(v.uri), nullptr);
            // lilv reads a plug-in's description when first asked about it; the queries of the
            // world below need it read.
            ASSERT_GT(lilv_plugin_get_num_ports(host.Plugin(v.uri)), 0u);
        }
    }

    // The port of `plugin` with `symbol`.
    const LilvPort* Port(const char* uri, const std::string& symbol)
    {
        LilvNode* s = lilv_new_string(host.World(), symbol.c_str());
        // The symbol node is needed for the lookup only. The port belongs to the plug-in and stays
        // valid after the node is freed; it is null when no port has the symbol, which callers
        // check before using it.
        const LilvPort* port = lilv_plugin_get_port_by_symbol(host.Plugin(uri), s);
        lilv_node_free(s);
        return port;
    }
    // Returns all values of the predicate on the port, so comparing the result with a one-element
    // list checks both the value and that there is no second one.
    std::vector<std::string> PortValues(const char* uri, const LilvPort* port, const std::string& predicate)
    {
        LilvNode* p = lilv_new_uri(host.World(), predicate.c_str());
        LilvNodes* nodes = lilv_port_get_value(host.Plugin(uri), port, p);
        std::vector<std::string> found;
        LILV_FOREACH(nodes, i, nodes)
        found.push_back(lilv_node_as_string(lilv_nodes_get(nodes, i)));
        lilv_nodes_free(nodes);
        lilv_node_free(p);
        return found;
    }

    LV2TestHost host;
    // Supplies the expected side of the comparisons: its version number and the port layouts built
    // from it are held against what the bundle declares.
    const DYX dyx;
};

} // namespace

TEST_F(LV2Lint, EachPluginHasAShortDescriptionAMaintainerWithAHomePageAndAReleaseVersion)
{
    const Graph graph(host.World());
    const LV2Version version = LV2VersionOf(dyx.GetPluginVersion());
    for (const Variant& v : kVariants)
    {
        SCOPED_TRACE(v.uri);
        EXPECT_FALSE(graph.One(v.uri, "http://usefulinc.com/ns/doap#shortdesc").empty());
        // The maintainer: named, with the maker's site.
        const LilvPlugin* plugin = host.Plugin(v.uri);
        LilvNode* homepage = lilv_new_uri(host.World(), "http://xmlns.com/foaf/0.1/homepage");
        LilvNode* maintainer = lilv_new_uri(host.World(), "http://usefulinc.com/ns/doap#maintainer");
        LilvNodes* maintainers = lilv_plugin_get_value(plugin, maintainer);
        ASSERT_EQ(lilv_nodes_size(maintainers), 1u);
        // The maintainer's node is passed on as the subject just as lilv returned it, so this
        // works for a blank node too, which Graph could not look up from a string. The size check
        // above guarantees that there is a first node to get.
        LilvNodes* pages = lilv_world_find_nodes(
            host.World(), lilv_nodes_get(maintainers, lilv_nodes_begin(maintainers)), homepage, nullptr);
        ASSERT_EQ(lilv_nodes_size(pages), 1u);
        EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get(pages, lilv_nodes_begin(pages))), kLV2MakerHomePage);
        lilv_nodes_free(pages);
        lilv_nodes_free(maintainers);
        lilv_node_free(maintainer);
        lilv_node_free(homepage);

        // A release: an even minor version other than 0 and an even micro version, tied to the
        // plug-in's own version.
        const int minor = std::stoi(graph.One(v.uri, std::string(kLV2) + "minorVersion"));
        const int micro = std::stoi(graph.One(v.uri, std::string(kLV2) + "microVersion"));
        EXPECT_EQ(minor, version.minor);
        EXPECT_EQ(micro, version.micro);
        EXPECT_GT(minor, 0);
        EXPECT_EQ(minor % 2, 0);
        EXPECT_EQ(micro % 2, 0);
    }
}

TEST(LV2LintVersion, EveryProjectVersionIsAReleaseAndLaterOnesCompareGreater)
{
    struct Case
    {
        int vendorVersion;
        int minor;
        int micro;
    };
    // The upper 16 bits doubled give the minor version and the lower 16 bits doubled the micro
    // version: 0x00060100 has 6 and 256, hence 12 and 512. Doubling keeps both even. The rows
    // rise, and so do their pairs: even the large micro in 12, 1022 stays below 14, 0, because the
    // minor version is compared first.
    for (const Case c : {Case{0x00010000, 2, 0}, Case{0x00060000, 12, 0}, Case{0x00060001, 12, 2},
                         Case{0x00060100, 12, 512}, Case{0x000601FF, 12, 1022}, Case{0x00070000, 14, 0}})
    {
        const LV2Version version = LV2VersionOf(c.vendorVersion);
        EXPECT_EQ(version.minor, c.minor) << std::hex << c.vendorVersion;
        EXPECT_EQ(version.micro, c.micro) << std::hex << c.vendorVersion;
    }
}

TEST_F(LV2Lint, PortGroupsNameTheMainPairAndWhoseSideChainTheKeyIs)
{
    const Graph graph(host.World());
    for (const Variant& v : kVariants)
    {
        SCOPED_TRACE(v.uri);
        // The layout says which port index plays which part and what its symbol is; the graph and
        // the port queries say what the bundle declares about that port.
        const LV2PortLayout layout(v.variant, dyx);
        const bool stereo = layout.MainChannels() == 2;
        const std::string groupKind = std::string(kPG) + (stereo ? "StereoGroup" : "MonoGroup");
        const std::string mainIn = graph.One(v.uri, std::string(kPG) + "mainInput");
        const std::string mainOut = graph.One(v.uri, std::string(kPG) + "mainOutput");
        // The group names serve as subjects in the queries below, so going on without them would
        // only produce misleading follow-up failures.
        ASSERT_FALSE(mainIn.empty());
        ASSERT_FALSE(mainOut.empty());
        // A group carries several types at once, its channel kind and its direction, so all of
        // them are fetched and searched for the expected ones.
        const auto types = [&](const std::string& group)
        { return graph.Objects(group, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"); };
        EXPECT_TRUE(Contains(types(mainIn), groupKind));
        EXPECT_TRUE(Contains(types(mainIn), std::string(kPG) + "InputGroup"));
        EXPECT_TRUE(Contains(types(mainOut), groupKind));
        EXPECT_TRUE(Contains(types(mainOut), std::string(kPG) + "OutputGroup"));
        EXPECT_EQ(graph.One(mainOut, std::string(kPG) + "source"), mainIn);
        // Every group has a symbol of its own.
        EXPECT_FALSE(graph.One(mainIn, std::string(kLV2) + "symbol").empty());
        EXPECT_FALSE(graph.One(mainOut, std::string(kLV2) + "symbol").empty());

        // Indexed by channel in the loop below, so the list needs one entry for each main channel:
        // two for stereo, one for mono.
        const std::vector<std::string> roles =
            stereo ? std::vector<std::string>{"left", "right"} : std::vector<std::string>{"center"};
        for (int c = 0; c < layout.MainChannels(); ++c)
        {
            // Input and output of a channel have to meet the same conditions and differ only in
            // their group, so each port is paired with the group it must belong to.
            for (const auto& [index, group] :
                 {std::pair{layout.MainInputPort(c), mainIn}, std::pair{layout.OutputPort(c), mainOut}})
            {
                const std::string& symbol = layout.Ports()[static_cast<std::size_t>(index)].symbol;
                SCOPED_TRACE(symbol);
                const LilvPort* port = Port(v.uri, symbol);
                ASSERT_NE(port, nullptr);
                // Comparing whole lists means that the port must be in this group and in no other.
                EXPECT_EQ(PortValues(v.uri, port, std::string(kPG) + "group"),
                          std::vector<std::string>{group});
                EXPECT_TRUE(Contains(PortValues(v.uri, port, std::string(kLV2) + "designation"),
                                     std::string(kPG) + roles[static_cast<std::size_t>(c)]));
            }
        }
        // The side-chain input: a mono group of its own, the side-chain of the main input group.
        const LilvPort* key =
            Port(v.uri, layout.Ports()[static_cast<std::size_t>(layout.SidechainPort())].symbol);
        ASSERT_NE(key, nullptr);
        const std::vector<std::string> keyGroup = PortValues(v.uri, key, std::string(kPG) + "group");
        ASSERT_EQ(keyGroup.size(), 1u);
        // Sharing the main group would make the key look like one more channel of the programme
        // signal.
        EXPECT_NE(keyGroup[0], mainIn);
        EXPECT_TRUE(Contains(types(keyGroup[0]), std::string(kPG) + "MonoGroup"));
        EXPECT_EQ(graph.One(keyGroup[0], std::string(kPG) + "sideChainOf"), mainIn);
        EXPECT_TRUE(
            Contains(PortValues(v.uri, key, std::string(kLV2) + "designation"), std::string(kPG) + "center"));
    }
}

TEST_F(LV2Lint, EveryControlPortWithAUnitDeclaresItAndOnlySwitchesAndTheRatioHaveNone)
{
    // Switches (on or off) and the ratio's four positions are no quantity: no unit applies.
    const std::set<std::string> withoutUnit = {"ratio", "bypass", "interstage", "oversampling", "sidechain"};
    for (const Variant& v : kVariants)
    {
        const LV2PortLayout layout(v.variant, dyx);
        for (const LV2PortLayout::Port& p : layout.Ports())
        {
            const LilvPort* port = Port(v.uri, p.symbol);
            ASSERT_NE(port, nullptr) << p.symbol;
            // Control inputs and control outputs both have this class, so the meters are checked
            // along with the parameters; ports of other kinds are skipped.
            LilvNode* control = lilv_new_uri(host.World(), LV2_CORE__ControlPort);
            const bool isControl = lilv_port_is_a(host.Plugin(v.uri), port, control);
            lilv_node_free(control);
            if (!isControl)
                continue;
            const std::vector<std::string> units =
                PortValues(v.uri, port, "http://lv2plug.in/ns/extensions/units#unit");
            // The check works both ways. For "ratio" the count is 1, so the list of units must be
            // empty; for a symbol outside the set it is 0, so at least one unit must be declared.
            EXPECT_EQ(units.empty(), withoutUnit.count(p.symbol) == 1) << p.symbol;
        }
        // The loop above only asks that a unit exists; for the meters it must be decibels and
        // nothing else.
        for (const char* symbol : {"gain_reduction", "input_level", "output_level"})
            EXPECT_EQ(PortValues(v.uri, Port(v.uri, symbol), "http://lv2plug.in/ns/extensions/units#unit"),
                      std::vector<std::string>{"http://lv2plug.in/ns/extensions/units#db"})
                << symbol;
    }
}

TEST_F(LV2Lint, TheInlineDisplayAndTheThreadSafeRestoreAreDeclared)
{
    for (const Variant& v : kVariants)
    {
        SCOPED_TRACE(v.uri);
        const LilvPlugin* plugin = host.Plugin(v.uri);
        LilvNode* queueDraw = lilv_new_uri(host.World(), kLV2InlineDisplayQueueDrawURI);
        LilvNode* threadSafe = lilv_new_uri(host.World(), "http://lv2plug.in/ns/ext/state#threadSafeRestore");
        LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
        // lilv compares nodes by value, so a node freshly made from the URI matches the one read
        // from the bundle.
        EXPECT_TRUE(lilv_nodes_contains(optional, queueDraw));
        EXPECT_TRUE(lilv_nodes_contains(optional, threadSafe));
        lilv_nodes_free(optional);
        // Both are optional: a host without them loads DYX all the same.
        LilvNodes* required = lilv_plugin_get_required_features(plugin);
        EXPECT_EQ(lilv_nodes_size(required), 0u);
        lilv_nodes_free(required);
        LilvNode* inlineDisplay = lilv_new_uri(host.World(), kLV2InlineDisplayInterfaceURI);
        // This is answered from the plug-in's description, so no instance has to be created for
        // it.
        EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, inlineDisplay));
        lilv_node_free(inlineDisplay);
        lilv_node_free(threadSafe);
        lilv_node_free(queueDraw);
    }
}

} // namespace dyx::test
