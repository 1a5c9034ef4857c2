/*
 * Drives one LV2 plug-in for the benchmark through lilv. Instantiate looks the URI up in the
 * loaded world and builds an Lv2Plugin, which assembles options and features, refuses unmet
 * requirements, creates the instance and connects control, atom and CV ports once to buffers it
 * owns. Audio ports get their buffers in Connect, which must come before Run, since Run passes on
 * only the frame count. Plug-ins hold a pointer to the world's URID map, so the world must outlive
 * them.
 */
#include "Lv2Host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

namespace dyx::bench
{

namespace
{

// Bytes in each atom port's buffer. The plug-in is told the same figure through the sequenceSize
// option, so the two must change together.
constexpr std::uint32_t kAtomCapacity = 8192;

// URIDs numbered from 1 in order of first use, as hosts hand them out.
class UridMap
{
public:
    LV2_URID Map(const char* uri)
    {
        // emplace leaves an existing entry alone, so the proposed id counts only for a new URI.
        // The first URI gets 1 and sits at mUris[0], the second gets 2 at mUris[1]; 0 is never
        // handed out, as LV2 reserves it.
        const auto [it, added] = mIds.emplace(uri, static_cast<LV2_URID>(mUris.size() + 1));
        if (added)
            mUris.push_back(it->first);
        return it->second;
    }

    // Id 0 and ids not yet handed out give null.
    const char* Unmap(LV2_URID id) const { return id >= 1 && id <= mUris.size() ? mUris[id - 1].c_str() : nullptr; }

    // LV2 takes plain C function pointers, so the map itself travels as the handle, which the
    // Lv2Plugin constructor sets to the shared UridMap.
    static LV2_URID MapCallback(LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*>(handle)->Map(uri);
    }
    static const char* UnmapCallback(LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        return static_cast<UridMap*>(handle)->Unmap(id);
    }

private:
    // The two containers grow together in Map: the URI with id n in mIds is mUris[n - 1].
    std::map<std::string, LV2_URID> mIds;
    std::vector<std::string> mUris;
};

// Frees its lilv node at the end of the scope, also when ConnectPorts throws. Copying is deleted
// because two holders would free one node twice.
class NodeHolder
{
public:
    NodeHolder(LilvWorld* world, const char* uri) : mNode(lilv_new_uri(world, uri)) {}
    ~NodeHolder() { lilv_node_free(mNode); }
    NodeHolder(const NodeHolder&) = delete;
    NodeHolder& operator=(const NodeHolder&) = delete;
    const LilvNode* get() const { return mNode; }

private:
    LilvNode* mNode;
};

} // namespace

// Every plug-in made from this world shares urids, so a URI has the same number in all of them.
struct Lv2World::Impl
{
    LilvWorld* world = lilv_world_new();
    UridMap urids;
};

namespace
{

// The instance receives pointers to this object's own members, so the object has to stay at one
// address for its whole life; it is created on the heap and never moved.
class Lv2Plugin final : public BenchPlugin
{
public:
    Lv2Plugin(LilvWorld* world, const LilvPlugin* plugin, UridMap& urids, double sampleRate, int block,
              const std::vector<ControlSetting>& controls)
        : mBlock(block), mMap{&urids, UridMap::MapCallback}, mUnmap{&urids, UridMap::UnmapCallback}
    {
        mSampleRate = static_cast<float>(sampleRate);
        mSequenceSize = static_cast<std::int32_t>(kAtomCapacity);
        const LV2_URID atomInt = urids.Map(LV2_ATOM__Int);
        const LV2_URID atomFloat = urids.Map(LV2_ATOM__Float);
        mAtomSequence = urids.Map(LV2_ATOM__Sequence);
        mAtomChunk = urids.Map(LV2_ATOM__Chunk);
        auto option = [](LV2_URID key, LV2_URID type, const void* value, std::uint32_t size)
        { return LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, key, size, type, value}; };
        // Options carry pointers to the values, not copies, so mBlock, mSequenceSize and
        // mSampleRate must live as long as the instance. Minimum, maximum and nominal length all
        // point at mBlock: with a block of 512 the plug-in is promised runs of exactly 512 frames.
        // The entry with key 0 and a null value ends the array.
        mOptions = {option(urids.Map(LV2_BUF_SIZE__minBlockLength), atomInt, &mBlock, sizeof(int)),
                    option(urids.Map(LV2_BUF_SIZE__maxBlockLength), atomInt, &mBlock, sizeof(int)),
                    option(urids.Map(LV2_BUF_SIZE__nominalBlockLength), atomInt, &mBlock, sizeof(int)),
                    option(urids.Map(LV2_BUF_SIZE__sequenceSize), atomInt, &mSequenceSize, sizeof(std::int32_t)),
                    option(urids.Map(LV2_PARAMETERS__sampleRate), atomFloat, &mSampleRate, sizeof(float)),
                    LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        // Takes the address of the options array, so mOptions must be complete by now and must not
        // grow later.
        mFeatures = {{LV2_URID__map, &mMap},
                     {LV2_URID__unmap, &mUnmap},
                     {LV2_OPTIONS__options, mOptions.data()},
                     {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
        // Pointers are collected only once mFeatures is full, because growing it would move its
        // elements. The null after the loop ends the list.
        for (const LV2_Feature& f : mFeatures)
            mFeaturePointers.push_back(&f);
        mFeaturePointers.push_back(nullptr);

        // Comes before instantiation so that the error can name the missing features instead of
        // reporting a bare failure.
        CheckRequiredFeatures(plugin);
        mInstance = lilv_plugin_instantiate(plugin, sampleRate, mFeaturePointers.data());
        if (!mInstance)
            throw std::runtime_error("the plug-in could not be instantiated");
        // Needs a live instance, since it connects ports as it walks them.
        ConnectPorts(world, plugin, controls);
    }

    ~Lv2Plugin() override { lilv_instance_free(mInstance); }

    int AudioInputs() const override { return static_cast<int>(mAudioIn.size()); }
    int AudioOutputs() const override { return static_cast<int>(mAudioOut.size()); }
    void Activate() override { lilv_instance_activate(mInstance); }
    void Deactivate() override { lilv_instance_deactivate(mInstance); }

    void Connect(const float* const* inputs, float* const* outputs) override
    {
        // inputs[i] belongs to the i-th audio input in port order, whatever its port index. The
        // const_cast is there because LV2 connects every port through a non-const pointer.
        for (std::size_t i = 0; i < mAudioIn.size(); ++i)
            lilv_instance_connect_port(mInstance, mAudioIn[i], const_cast<float*>(inputs[i]));
        for (std::size_t i = 0; i < mAudioOut.size(); ++i)
            lilv_instance_connect_port(mInstance, mAudioOut[i], outputs[i]);
        // Each input becomes an empty sequence again: the size counts only the 8-byte body header,
        // so no events follow.
        for (auto& buffer : mAtomIn)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
            seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
            seq->atom.type = mAtomSequence;
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        // An output atom's size tells the plug-in how much room it has: 8192 less the 8-byte
        // header is 8184. The plug-in writes its own header there during a run, so this is
        // restored before every block.
        for (auto& buffer : mAtomOut)
        {
            auto* atom = reinterpret_cast<LV2_Atom*>(buffer.data());
            atom->size = kAtomCapacity - sizeof(LV2_Atom);
            atom->type = mAtomChunk;
        }
    }

    // The buffers are those given to the last Connect; the pointer arguments are ignored.
    void Run(const float* const*, float* const*, int frames) override
    {
        lilv_instance_run(mInstance, static_cast<std::uint32_t>(frames));
    }

private:
    // Gathers every required feature absent from mFeatures, so that one error lists them all.
    void CheckRequiredFeatures(const LilvPlugin* plugin) const
    {
        LilvNodes* required = lilv_plugin_get_required_features(plugin);
        std::string missing;
        LILV_FOREACH(nodes, it, required)
        {
            const char* uri = lilv_node_as_uri(lilv_nodes_get(required, it));
            bool given = false;
            for (const LV2_Feature& f : mFeatures)
                given = given || std::strcmp(f.URI, uri) == 0;
            if (!given)
                missing += std::string(missing.empty() ? "" : ", ") + uri;
        }
        // Safe to free here because the URIs were copied into missing.
        lilv_nodes_free(required);
        if (!missing.empty())
            throw std::runtime_error("the plug-in requires features this host does not give: " + missing);
    }

    // Walks the ports in index order, sorts audio ports by direction and gives the others storage.
    // A port of any other kind throws.
    void ConnectPorts(LilvWorld* world, const LilvPlugin* plugin, const std::vector<ControlSetting>& controls)
    {
        const NodeHolder input(world, LV2_CORE__InputPort), audio(world, LV2_CORE__AudioPort),
            control(world, LV2_CORE__ControlPort), cv(world, LV2_CORE__CVPort), atom(world, LV2_ATOM__AtomPort);
        const std::uint32_t n = lilv_plugin_get_num_ports(plugin);
        // Sized once, before the loop: ports keep pointers into this vector, and growth would
        // leave them dangling.
        mControls.assign(n, 0.f);
        std::vector<bool> set(controls.size(), false);
        mAtomIn.reserve(n);
        mAtomOut.reserve(n);
        mCv.reserve(n);
        for (std::uint32_t p = 0; p < n; ++p)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            const bool isInput = lilv_port_is_a(plugin, port, input.get());
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            if (lilv_port_is_a(plugin, port, audio.get()))
                (isInput ? mAudioIn : mAudioOut).push_back(p);
            else if (lilv_port_is_a(plugin, port, control.get()))
            {
                // Stays null when the port declares no default, and the control then starts at 0.
                LilvNode* def = nullptr;
                lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
                mControls[p] = def ? lilv_node_as_float(def) : 0.f;
                lilv_node_free(def);
                for (std::size_t c = 0; c < controls.size(); ++c)
                {
                    // Only inputs can be set. If a symbol is given twice, as in ratio=2 ratio=4,
                    // the later value stands and both count as set.
                    if (isInput && controls[c].symbol == symbol)
                    {
                        mControls[p] = controls[c].value;
                        set[c] = true;
                    }
                }
                lilv_instance_connect_port(mInstance, p, &mControls[p]);
            }
            else if (lilv_port_is_a(plugin, port, atom.get()))
            {
                auto& buffers = isInput ? mAtomIn : mAtomOut;
                buffers.emplace_back(kAtomCapacity / sizeof(std::uint64_t) * sizeof(std::uint64_t));
                lilv_instance_connect_port(mInstance, p, buffers.back().data());
            }
            else if (lilv_port_is_a(plugin, port, cv.get()))
            {
                // CV ports in either direction get one zeroed block, so a run must not exceed
                // mBlock frames.
                mCv.emplace_back(static_cast<std::size_t>(mBlock), 0.f);
                lilv_instance_connect_port(mInstance, p, mCv.back().data());
            }
            else
                throw std::runtime_error("port " + symbol + " is of a kind this host does not know");
        }
        // A mistyped symbol stops the benchmark instead of quietly timing the default settings.
        for (std::size_t c = 0; c < controls.size(); ++c)
            if (!set[c])
                throw std::runtime_error("the plug-in has no input control " + controls[c].symbol);
    }

    int mBlock;
    float mSampleRate;
    std::int32_t mSequenceSize;
    LV2_URID mAtomSequence = 0;
    LV2_URID mAtomChunk = 0;
    LV2_URID_Map mMap;
    LV2_URID_Unmap mUnmap;
    std::vector<LV2_Options_Option> mOptions;
    std::vector<LV2_Feature> mFeatures;
    std::vector<const LV2_Feature*> mFeaturePointers;
    LilvInstance* mInstance = nullptr;
    std::vector<std::uint32_t> mAudioIn, mAudioOut;
    // One slot per port, indexed by port number; slots of ports that are not controls go unused.
    std::vector<float> mControls;
    // Atom buffers as 64-bit words: events inside are 8-byte aligned.
    std::vector<std::vector<std::uint8_t>> mAtomIn, mAtomOut;
    std::vector<std::vector<float>> mCv;
};

} // namespace

Lv2World::Lv2World() : mImpl(std::make_unique<Impl>())
{
    // Makes lilv discover the installed bundles, without which no URI could be found.
    lilv_world_load_all(mImpl->world);
}

Lv2World::~Lv2World()
{
    lilv_world_free(mImpl->world);
}

std::unique_ptr<BenchPlugin> Lv2World::Instantiate(const std::string& uri, double sampleRate, int block,
                                                   const std::vector<ControlSetting>& controls)
{
    // A malformed URI gives a null node and ends in the same error as an unknown one. The plug-in
    // found belongs to the world and is not freed here.
    LilvNode* node = lilv_new_uri(mImpl->world, uri.c_str());
    const LilvPlugin* plugin =
        node ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mImpl->world), node) : nullptr;
    lilv_node_free(node);
    if (!plugin)
        throw std::runtime_error("no LV2 plug-in with the URI " + uri);
    return std::make_unique<Lv2Plugin>(mImpl->world, plugin, mImpl->urids, sampleRate, block, controls);
}

} // namespace dyx::bench
