/*
 * Installs the LV2 bundle once per process into a temporary folder, then loads and drives plug-ins
 * from it through lilv. An instance gathers its features, connects the control ports to its own
 * array of values, and is activated; audio ports are connected anew for each run. State goes
 * through the plug-in's state interface, with a map of properties playing the host's storage. The
 * constructor returns early when the plug-in is not found or cannot be instantiated, so running,
 * saving and restoring require an instance that was created.
 */
#include "tests/support/LV2TestHost.h"

#include "bindings/lv2shared/LV2URIs.h"
#include "tests/support/Process.h"
#include "tests/support/ToolRunner.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace dyx::test
{

namespace
{

// Installs once, in its constructor: the folder cannot be copied or moved.
struct Installation
{
    Installation()
    {
        // DESTDIR is put in front of the install paths, so the files land under the temporary
        // folder and not in the system.
        const ProgramRun run =
            RunProgram(DYX_CMAKE_COMMAND, {"--install", DYX_TEST_BINARY_DIR, "--component", "lv2"},
                       root.Path(), {"DESTDIR=" + root.Path()});
        log = run.out + run.err;
        // lv2Path stays empty unless the command succeeded and the manifest is there; the log is
        // kept in both cases, to explain a failure.
        const std::string path = root.Path() + DYX_LV2_INSTALLED_DIR;
        if (run.status == 0 && std::filesystem::exists(path + "/dyx.lv2/manifest.ttl"))
            lv2Path = path;
    }

    TempFolder root;
    std::string lv2Path;
    std::string log;
};

const Installation& Installed()
{
    // The first call runs the installation and later calls share its result, so a failed install
    // is not tried again.
    static const Installation installation;
    return installation;
}

} // namespace

const std::string& InstalledLV2Path()
{
    return Installed().lv2Path;
}

const std::string& InstallLog()
{
    return Installed().log;
}

std::vector<std::string> LV2ToolEnvironment()
{
    std::vector<std::string> environment = {"LV2_PATH=" + InstalledLV2Path() + ":/usr/lib/lv2"};
    const std::string runtime = DYX_SANITIZER_RUNTIME;
    // A tool built without the sanitizer needs its runtime loaded before a plug-in built with it,
    // hence the preload. With no runtime configured, only LV2_PATH is set.
    if (!runtime.empty())
    {
        environment.push_back("LD_PRELOAD=" + runtime);
        // The tools' own leaks are not ours; stdbuf puts its library ahead of the runtime.
        environment.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:verify_asan_link_order=0");
    }
    return environment;
}

// The pointer stays valid because the string belongs to the static installation, not to a
// temporary.
LV2TestHost::LV2TestHost() : LV2Host(InstalledLV2Path().c_str()) {}

LV2TestInstance::LV2TestInstance(LV2TestHost& host, const char* uri, const Options& options)
    : mHost(host), mPlugin(host.Plugin(uri)), mMaxBlockLength(options.maxBlockLength)
{
    if (!mPlugin)
        return;
    if (options.uridMap)
        mFeatureStore.push_back({LV2_URID__map, host.MapFeature()});
    if (options.maxBlockLength > 0)
    {
        // The option holds the address of the member mMaxBlockLength, not of the caller's value,
        // so it stays valid as long as the instance. The zeroed entry ends the array, and data()
        // is taken only after both entries are in, since adding one may move them.
        mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, host.Map(LV2_BUF_SIZE__maxBlockLength),
                            sizeof(std::int32_t), host.Map(LV2_ATOM__Int), &mMaxBlockLength});
        mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
        mFeatureStore.push_back({LV2_OPTIONS__options, mOptions.data()});
        mFeatureStore.push_back({LV2_BUF_SIZE__boundedBlockLength, nullptr});
    }
    mFeatureStore.insert(mFeatureStore.end(), options.extraFeatures.begin(), options.extraFeatures.end());
    // Addresses are taken only once mFeatureStore is complete: a later insertion could move its
    // elements and leave these pointers dangling. The null pointer below ends the list for lilv.
    for (const LV2_Feature& feature : mFeatureStore)
        mFeatures.push_back(&feature);
    mFeatures.push_back(nullptr);

    mInstance = lilv_plugin_instantiate(mPlugin, options.sampleRate, mFeatures.data());
    if (!mInstance)
        return;

    const std::vector<lv2host::LV2PortInfo> ports = lv2host::PortsOf(host.World(), mPlugin);
    // Sized once for all ports and indexed by port number, so it has unused entries for ports of
    // other kinds. It must not be resized afterwards, because the plug-in keeps the addresses
    // connected below.
    mControlValues.assign(ports.size(), 0.f);
    uint32_t sidechainPort = UINT32_MAX;
    for (const lv2host::LV2PortInfo& port : ports)
    {
        if (port.kind == lv2host::LV2PortInfo::Kind::kAudio)
        {
            if (port.isSideChain)
                sidechainPort = port.index;
            else
                (port.isInput ? mAudioIn : mAudioOut).push_back(port.index);
        }
        else if (port.kind == lv2host::LV2PortInfo::Kind::kControl)
        {
            mControlPorts[port.symbol] = port.index;
            mControlValues[port.index] = port.defaultValue;
            lilv_instance_connect_port(mInstance, port.index, &mControlValues[port.index]);
        }
    }
    // The side chain goes behind the main inputs whatever its port number: with inputs 0 and 2 and
    // a side chain at 1, mAudioIn becomes 0, 2, 1. Callers of Run pass their buffers in that
    // order.
    if (sidechainPort != UINT32_MAX)
        mAudioIn.push_back(sidechainPort);
    lilv_instance_activate(mInstance);
}

LV2TestInstance::~LV2TestInstance()
{
    if (mInstance)
    {
        lilv_instance_deactivate(mInstance);
        lilv_instance_free(mInstance);
    }
}

uint32_t LV2TestInstance::PortIndex(const std::string& symbol) const
{
    // An unknown symbol gives UINT32_MAX, which fails the range check in Set and Get: Set then
    // does nothing and Get returns -1.
    const auto found = mControlPorts.find(symbol);
    return found == mControlPorts.end() ? UINT32_MAX : found->second;
}

void LV2TestInstance::Set(const std::string& symbol, float value)
{
    const uint32_t port = PortIndex(symbol);
    if (port < mControlValues.size())
        mControlValues[port] = value;
}

float LV2TestInstance::Get(const std::string& symbol) const
{
    const uint32_t port = PortIndex(symbol);
    return port < mControlValues.size() ? mControlValues[port] : -1.f;
}

void LV2TestInstance::Run(const std::vector<const float*>& inputs, const std::vector<float*>& outputs,
                          uint32_t frames)
{
    // Ports without a buffer are connected to null, which also drops a pointer left from an
    // earlier run. Passing only the main inputs therefore leaves the side chain unconnected.
    for (std::size_t c = 0; c < mAudioIn.size(); ++c)
        lilv_instance_connect_port(mInstance, mAudioIn[c],
                                   c < inputs.size() ? const_cast<float*>(inputs[c]) : nullptr);
    for (std::size_t c = 0; c < mAudioOut.size(); ++c)
        lilv_instance_connect_port(mInstance, mAudioOut[c], c < outputs.size() ? outputs[c] : nullptr);
    lilv_instance_run(mInstance, frames);
}

LV2TestInstance::Channels LV2TestInstance::Render(const Channels& inputs, const std::vector<int>& blocks)
{
    const std::size_t frames = inputs.empty() ? 0 : inputs[0].size();
    Channels outputs(mAudioOut.size(), std::vector<float>(frames));
    std::size_t done = 0;
    // The block sizes are used in turn and the last block is cut to fit: 100 frames with blocks
    // {64, 16} run as 64, 16 and 20. `blocks` must hold at least one positive size for the loop to
    // advance, and each input channel must be as long as the first.
    for (std::size_t b = 0; done < frames; ++b)
    {
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(blocks[b % blocks.size()]), frames - done);
        std::vector<const float*> in;
        for (const std::vector<float>& channel : inputs)
            in.push_back(channel.data() + done);
        std::vector<float*> out;
        for (std::vector<float>& channel : outputs)
            out.push_back(channel.data() + done);
        Run(in, out, static_cast<uint32_t>(n));
        done += n;
    }
    return outputs;
}

const LV2_State_Interface* LV2TestInstance::StateInterface() const
{
    return static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(mInstance, LV2_STATE__interface));
}

LV2_State_Status LV2TestInstance::Save(std::map<LV2_URID, Property>& properties) const
{
    const LV2_State_Interface* state = StateInterface();
    if (!state)
        return LV2_STATE_ERR_UNKNOWN;
    // The lambda captures nothing, so that it converts to the C function pointer; the map travels
    // through the handle instead. The bytes are copied because the plug-in's pointer need not
    // outlive the call, and a key stored twice keeps its last value.
    const LV2_State_Store_Function store = [](LV2_State_Handle handle, uint32_t key, const void* value,
                                              size_t size, uint32_t type, uint32_t flags)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(value);
        (*static_cast<std::map<LV2_URID, Property>*>(handle))[key] = {{bytes, bytes + size}, type, flags};
        return LV2_STATE_SUCCESS;
    };
    return state->save(lilv_instance_get_handle(mInstance), store, &properties, LV2_STATE_IS_POD, nullptr);
}

std::vector<std::uint8_t> LV2TestInstance::SaveChunk() const
{
    std::map<LV2_URID, Property> properties;
    // A failed save, or one that stored anything but exactly one property, gives an empty result.
    if (Save(properties) != LV2_STATE_SUCCESS || properties.size() != 1)
        return {};
    return properties.begin()->second.bytes;
}

LV2_State_Status LV2TestInstance::Restore(const std::map<LV2_URID, Property>& properties)
{
    const LV2_State_Interface* state = StateInterface();
    if (!state)
        return LV2_STATE_ERR_UNKNOWN;
    // Looks the key up in the caller's map and hands out pointers into it, so the map must stay
    // unchanged while restore runs. A null result tells the plug-in that the property is absent.
    const LV2_State_Retrieve_Function retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size,
                                                    uint32_t* type, uint32_t* flags) -> const void*
    {
        const auto& stored = *static_cast<const std::map<LV2_URID, Property>*>(handle);
        const auto found = stored.find(key);
        if (found == stored.end())
            return nullptr;
        *size = found->second.bytes.size();
        *type = found->second.type;
        *flags = found->second.flags;
        // A zero-length value still needs an address that is not null.
        static const std::uint8_t kNothing = 0;
        return found->second.bytes.empty() ? &kNothing : found->second.bytes.data();
    };
    return state->restore(lilv_instance_get_handle(mInstance), retrieve,
                          const_cast<std::map<LV2_URID, Property>*>(&properties), 0, nullptr);
}

LV2_State_Status LV2TestInstance::RestoreChunk(const std::vector<std::uint8_t>& bytes, LV2_URID type)
{
    std::map<LV2_URID, Property> properties;
    // A type of 0 selects the atom Chunk type; any other URID is passed on as it is, so a test can
    // present the same bytes under a different type.
    properties[mHost.Map(kLV2StateKeyURI)] = {bytes, type ? type : mHost.Map(LV2_ATOM__Chunk),
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE};
    return Restore(properties);
}

std::vector<double> ChunkValues(const std::vector<std::uint8_t>& chunk)
{
    std::vector<double> values;
    // Values are read from byte 12 on, 8 bytes each, and an incomplete tail is ignored: 28 bytes
    // give two values, at 12 and 20, while fewer than 20 bytes give none.
    for (std::size_t pos = 12; pos + 8 <= chunk.size(); pos += 8)
    {
        std::uint64_t bits = 0;
        // Starting from the highest byte reads the value as little-endian on any machine: 00 00 00
        // 00 00 00 F0 3F becomes 0x3FF0000000000000, which is 1.0.
        for (int b = 7; b >= 0; --b)
            bits = (bits << 8) | chunk[pos + static_cast<std::size_t>(b)];
        double value = 0.;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    return values;
}

} // namespace dyx::test
