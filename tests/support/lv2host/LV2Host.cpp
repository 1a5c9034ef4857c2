/*
 * Wraps a lilv world and the URID mapping that plug-ins ask a host for. The constructor sets up
 * the mapping callbacks, applies the search path and then loads the plug-in data; the lookups work
 * on that loaded world. Plug-in pointers belong to the world and end with the LV2Host. PortsOf
 * turns lilv's port descriptions into plain structs that need no freeing.
 */
#include "tests/support/lv2host/LV2Host.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>

#include <utility>

namespace dyx::lv2host
{

namespace
{

// Owns one URI node and frees it at the end of the scope; a copy would free it twice.
class Node
{
public:
    Node(LilvWorld* world, const char* uri) : mNode(lilv_new_uri(world, uri)) {}
    ~Node() { lilv_node_free(mNode); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    const LilvNode* get() const { return mNode; }

private:
    LilvNode* mNode;
};

} // namespace

LV2Host::LV2Host(const char* lv2Path)
{
    // The C interface takes a plain function and a handle, so the lambdas capture nothing and get
    // the object back from the handle. The features therefore hold this object's address, and it
    // must outlive their users.
    mMap = {this, [](LV2_URID_Map_Handle handle, const char* uri)
            { return static_cast<LV2Host*>(handle)->Map(uri); }};
    mUnmap = {this, [](LV2_URID_Unmap_Handle handle, LV2_URID urid)
              { return static_cast<LV2Host*>(handle)->Unmap(urid); }};
    mWorld = lilv_world_new();
    // The path has to be set before lilv_world_load_all, which does the searching.
    if (lv2Path)
    {
        LilvNode* path = lilv_new_string(mWorld, lv2Path);
        lilv_world_set_option(mWorld, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
    }
    lilv_world_load_all(mWorld);
}

LV2Host::~LV2Host()
{
    lilv_world_free(mWorld);
}

const LilvPlugin* LV2Host::Plugin(const char* uri) const
{
    LilvNode* node = lilv_new_uri(mWorld, uri);
    const LilvPlugin* plugin =
        node ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), node) : nullptr;
    lilv_node_free(node);
    return plugin;
}

LV2_URID LV2Host::Map(const char* uri)
{
    // emplace leaves a known URI's number alone: two new URIs get 1 and 2, and the first one asked
    // again still gets 1.
    const auto [it, added] = mIds.emplace(uri, static_cast<LV2_URID>(mURIs.size() + 1));
    if (added)
        mURIs.push_back(it->first);
    return it->second;
}

const char* LV2Host::Unmap(LV2_URID urid) const
{
    // 0 is never handed out, so it gives null just like a number beyond the last.
    return urid >= 1 && urid <= mURIs.size() ? mURIs[urid - 1].c_str() : nullptr;
}

std::vector<LV2PortInfo> PortsOf(LilvWorld* world, const LilvPlugin* plugin)
{
    const Node input(world, LV2_CORE__InputPort), audio(world, LV2_CORE__AudioPort),
        control(world, LV2_CORE__ControlPort), cv(world, LV2_CORE__CVPort), atom(world, LV2_ATOM__AtomPort),
        sideChain(world, LV2_CORE_PREFIX "isSideChain");
    std::vector<LV2PortInfo> ports;
    const std::uint32_t count = lilv_plugin_get_num_ports(plugin);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        LV2PortInfo info;
        info.index = i;
        info.isInput = lilv_port_is_a(plugin, port, input.get());
        info.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        // The first matching class decides the kind; a port that matches none stays kOther.
        if (lilv_port_is_a(plugin, port, audio.get()))
        {
            info.kind = LV2PortInfo::Kind::kAudio;
            info.isSideChain = lilv_port_has_property(plugin, port, sideChain.get());
        }
        else if (lilv_port_is_a(plugin, port, control.get()))
        {
            info.kind = LV2PortInfo::Kind::kControl;
            LilvNode* defaultValue = nullptr;
            // Only the default is asked for. It stays null when the port has none, and the info
            // then keeps its 0.
            lilv_port_get_range(plugin, port, &defaultValue, nullptr, nullptr);
            if (defaultValue)
                info.defaultValue = lilv_node_as_float(defaultValue);
            lilv_node_free(defaultValue);
        }
        else if (lilv_port_is_a(plugin, port, atom.get()))
            info.kind = LV2PortInfo::Kind::kAtom;
        else if (lilv_port_is_a(plugin, port, cv.get()))
            info.kind = LV2PortInfo::Kind::kCV;
        ports.push_back(std::move(info));
    }
    return ports;
}

} // namespace dyx::lv2host
