/*
 * Runs an LV2 plug-in for the benchmarks through lilv. BenchHost looks the plug-in up by URI and
 * builds an Lv2Plugin, whose constructor prepares the options and features, instantiates the
 * plug-in and connects its control, atom and CV ports to buffers the object owns. Audio ports are
 * only noted at that point: Connect binds them to the caller's buffers and writes the atom
 * headers, so it has to come before the first Run.
 */
#include "BenchPlugin.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace dyx::bench
{

namespace
{

// Bytes in each atom buffer, also announced to the plug-in as the sequence size.
constexpr std::uint32_t kAtomCapacity = 8192;

class Lv2Plugin final : public BenchPlugin
{
public:
    Lv2Plugin(lv2host::LV2Host& host, const LilvPlugin* plugin, double sampleRate, int block,
              const std::vector<ControlSetting>& controls)
        : mBlock(block)
    {
        // The options below store addresses, not values, so the rate, block length and sequence
        // size live in members that last as long as the instance.
        mSampleRate = static_cast<float>(sampleRate);
        mSequenceSize = static_cast<std::int32_t>(kAtomCapacity);
        const LV2_URID atomInt = host.Map(LV2_ATOM__Int);
        const LV2_URID atomFloat = host.Map(LV2_ATOM__Float);
        mAtomSequence = host.Map(LV2_ATOM__Sequence);
        mAtomChunk = host.Map(LV2_ATOM__Chunk);
        auto option = [](LV2_URID key, LV2_URID type, const void* value, std::uint32_t size)
        { return LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, key, size, type, value}; };
        // Minimum, maximum and nominal length all point at mBlock, which tells the plug-in to
        // expect blocks of exactly that size. The zeroed last entry ends the array.
        mOptions = {
            option(host.Map(LV2_BUF_SIZE__minBlockLength), atomInt, &mBlock, sizeof(int)),
            option(host.Map(LV2_BUF_SIZE__maxBlockLength), atomInt, &mBlock, sizeof(int)),
            option(host.Map(LV2_BUF_SIZE__nominalBlockLength), atomInt, &mBlock, sizeof(int)),
            option(host.Map(LV2_BUF_SIZE__sequenceSize), atomInt, &mSequenceSize, sizeof(std::int32_t)),
            option(host.Map(LV2_PARAMETERS__sampleRate), atomFloat, &mSampleRate, sizeof(float)),
            LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        // Built after mOptions is complete, because the options feature keeps the address of its
        // data. The bounded-block feature is a bare statement and carries no data.
        mFeatures = {{LV2_URID__map, host.MapFeature()},
                     {LV2_URID__unmap, host.UnmapFeature()},
                     {LV2_OPTIONS__options, mOptions.data()},
                     {LV2_BUF_SIZE__boundedBlockLength, nullptr}};
        for (const LV2_Feature& f : mFeatures)
            mFeaturePointers.push_back(&f);
        mFeaturePointers.push_back(nullptr);

        // Checked before instantiation, so that the error can name the features instead of
        // reporting only a failed instance.
        CheckRequiredFeatures(plugin);
        mInstance = lilv_plugin_instantiate(plugin, sampleRate, mFeaturePointers.data());
        if (!mInstance)
            throw std::runtime_error("the plug-in could not be instantiated");
        ConnectPorts(host.World(), plugin, controls);
    }

    ~Lv2Plugin() override { lilv_instance_free(mInstance); }

    int AudioInputs() const override { return static_cast<int>(mAudioIn.size()); }
    int AudioOutputs() const override { return static_cast<int>(mAudioOut.size()); }
    void Activate() override { lilv_instance_activate(mInstance); }
    void Deactivate() override { lilv_instance_deactivate(mInstance); }

    void Connect(const float* const* inputs, float* const* outputs) override
    {
        // inputs and outputs follow the order in which ConnectPorts met the audio ports. The cast
        // is there because lilv takes one non-const pointer type for both directions.
        for (std::size_t i = 0; i < mAudioIn.size(); ++i)
            lilv_instance_connect_port(mInstance, mAudioIn[i], const_cast<float*>(inputs[i]));
        for (std::size_t i = 0; i < mAudioOut.size(); ++i)
            lilv_instance_connect_port(mInstance, mAudioOut[i], outputs[i]);
        for (auto& buffer : mAtomIn)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
            // An empty sequence: the size counts what follows the atom header, here just the
            // 8-byte body with unit and pad and no events.
            seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
            seq->atom.type = mAtomSequence;
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        for (auto& buffer : mAtomOut)
        {
            auto* atom = reinterpret_cast<LV2_Atom*>(buffer.data());
            // For an output the size states the room after the 8-byte header, 8192 - 8 = 8184,
            // which a plug-in reads before it writes its own sequence there.
            atom->size = kAtomCapacity - sizeof(LV2_Atom);
            atom->type = mAtomChunk;
        }
    }

    // The pointers are ignored, since the ports keep what Connect bound. frames must not exceed
    // mBlock, the length of the CV buffers.
    void Run(const float* const*, float* const*, int frames) override
    {
        lilv_instance_run(mInstance, static_cast<std::uint32_t>(frames));
    }

private:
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
        // The list is the caller's to free, and this happens before the throw; `missing` already
        // holds copies of the URIs.
        lilv_nodes_free(required);
        if (!missing.empty())
            throw std::runtime_error("the plug-in requires features this host does not give: " + missing);
    }

    void ConnectPorts(LilvWorld* world, const LilvPlugin* plugin, const std::vector<ControlSetting>& controls)
    {
        using Kind = lv2host::LV2PortInfo::Kind;
        const std::vector<lv2host::LV2PortInfo> ports = lv2host::PortsOf(world, plugin);
        // Sized once, before any address is handed out, since growing it later would leave the
        // plug-in with dangling control pointers. It is indexed by port number, so slots of other
        // port kinds stay unused.
        mControls.assign(ports.size(), 0.f);
        std::vector<bool> set(controls.size(), false);
        mAtomIn.reserve(ports.size());
        mAtomOut.reserve(ports.size());
        mCv.reserve(ports.size());
        for (const lv2host::LV2PortInfo& port : ports)
        {
            const std::uint32_t p = port.index;
            if (port.kind == Kind::kAudio)
                (port.isInput ? mAudioIn : mAudioOut).push_back(p);
            else if (port.kind == Kind::kControl)
            {
                mControls[p] = port.defaultValue;
                for (std::size_t c = 0; c < controls.size(); ++c)
                {
                    // Only inputs match, so a setting that names an output control counts as not
                    // found. If a symbol is given twice, the later value wins and both are marked
                    // as used.
                    if (port.isInput && controls[c].symbol == port.symbol)
                    {
                        mControls[p] = controls[c].value;
                        set[c] = true;
                    }
                }
                lilv_instance_connect_port(mInstance, p, &mControls[p]);
            }
            else if (port.kind == Kind::kAtom)
            {
                auto& buffers = port.isInput ? mAtomIn : mAtomOut;
                // Rounds the capacity down to whole 8-byte words; 8192 stays 8192. The zeroed
                // bytes get their atom header in Connect.
                buffers.emplace_back(kAtomCapacity / sizeof(std::uint64_t) * sizeof(std::uint64_t));
                lilv_instance_connect_port(mInstance, p, buffers.back().data());
            }
            else if (port.kind == Kind::kCV)
            {
                // One sample per frame of a full block. Nothing here writes to it again, so a CV
                // input reads zeros.
                mCv.emplace_back(static_cast<std::size_t>(mBlock), 0.f);
                lilv_instance_connect_port(mInstance, p, mCv.back().data());
            }
            else
                throw std::runtime_error("port " + port.symbol + " is of a kind this host does not know");
        }
        // A misspelt symbol stops the run here; otherwise the benchmark would quietly measure the
        // default setting.
        for (std::size_t c = 0; c < controls.size(); ++c)
            if (!set[c])
                throw std::runtime_error("the plug-in has no input control " + controls[c].symbol);
    }

    int mBlock;
    float mSampleRate;
    std::int32_t mSequenceSize;
    LV2_URID mAtomSequence = 0;
    LV2_URID mAtomChunk = 0;
    // mFeatures holds the address of mOptions' data and mFeaturePointers points into mFeatures, so
    // neither of the first two may grow once the constructor has linked them.
    std::vector<LV2_Options_Option> mOptions;
    std::vector<LV2_Feature> mFeatures;
    std::vector<const LV2_Feature*> mFeaturePointers;
    LilvInstance* mInstance = nullptr;
    std::vector<std::uint32_t> mAudioIn, mAudioOut;
    std::vector<float> mControls;
    // Atom buffers as 64-bit words: events inside are 8-byte aligned.
    std::vector<std::vector<std::uint8_t>> mAtomIn, mAtomOut;
    std::vector<std::vector<float>> mCv;
};

} // namespace

std::unique_ptr<BenchPlugin> BenchHost::Instantiate(const std::string& uri, double sampleRate, int block,
                                                    const std::vector<ControlSetting>& controls)
{
    // An unknown URI ends here with its own message, before the constructor uses the handle.
    const LilvPlugin* plugin = mHost.Plugin(uri.c_str());
    if (!plugin)
        throw std::runtime_error("no LV2 plug-in with the URI " + uri);
    return std::make_unique<Lv2Plugin>(mHost, plugin, sampleRate, block, controls);
}

} // namespace dyx::bench
