#pragma once

#include "tests/support/lv2host/LV2Host.h"

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dyx::test
{

// The folder holding dyx.lv2 as `cmake --install` puts it: installed once per test process into a
// temporary folder (DESTDIR), so that the tests load what a user installs. Empty when the install
// failed; `InstallLog` then says why.
const std::string& InstalledLV2Path();
const std::string& InstallLog();

// The environment a foreign program needs to load the bundle: LV2_PATH naming the installed
// bundle first (the system's LV2 specifications after it), and in a sanitizer build the runtime
// the module needs preloaded, leak checks off for the program's own leaks.
std::vector<std::string> LV2ToolEnvironment();

// The LV2 host of the tests: a world that sees only the installed bundle, and URID mapping.
class LV2TestHost : public lv2host::LV2Host
{
public:
    LV2TestHost();
};

// One instance of a plug-in of the bundle, its ports connected by symbol.
class LV2TestInstance
{
public:
    struct Options
    {
        double sampleRate = 44100.;
        bool uridMap = true;                         // offer urid:map (without it there is no state)
        int maxBlockLength = 0;                      // > 0: offered as the options' bufsz:maxBlockLength
        std::vector<LV2_Feature> extraFeatures = {}; // offered as well, as given
    };

    LV2TestInstance(LV2TestHost& host, const char* uri, const Options& options);
    LV2TestInstance(LV2TestHost& host, const char* uri) : LV2TestInstance(host, uri, Options{}) {}
    ~LV2TestInstance();
    LV2TestInstance(const LV2TestInstance&) = delete;
    LV2TestInstance& operator=(const LV2TestInstance&) = delete;

    bool Valid() const { return mInstance != nullptr; }
    LilvInstance* Raw() const { return mInstance; }
    int MainChannels() const { return static_cast<int>(mAudioOut.size()); }

    // Control ports by symbol: inputs keep the value until changed, outputs show the last run's.
    void Set(const std::string& symbol, float value);
    float Get(const std::string& symbol) const;
    uint32_t PortIndex(const std::string& symbol) const;

    // Runs `inputs` (the main channels, then the side-chain) through the plug-in in consecutive
    // blocks whose lengths cycle through `blocks`, the audio ports connected straight to the
    // signals (the last block is shortened). Returns the main outputs.
    using Channels = std::vector<std::vector<float>>;
    Channels Render(const Channels& inputs, const std::vector<int>& blocks);
    // One run() of `frames` with the audio ports connected to the given buffers (nullptr: left
    // unconnected).
    void Run(const std::vector<const float*>& inputs, const std::vector<float*>& outputs, uint32_t frames);

    // The state interface, called as a host calls it.
    const LV2_State_Interface* StateInterface() const;
    // Saves through the interface: the stored value of every property (one for DYX).
    struct Property
    {
        std::vector<std::uint8_t> bytes;
        LV2_URID type = 0;
        std::uint32_t flags = 0;
    };
    LV2_State_Status Save(std::map<LV2_URID, Property>& properties) const;
    // The chunk a save stored, or empty when it stored none.
    std::vector<std::uint8_t> SaveChunk() const;
    // Restores from the given properties (what a host read back from its session).
    LV2_State_Status Restore(const std::map<LV2_URID, Property>& properties);
    LV2_State_Status RestoreChunk(const std::vector<std::uint8_t>& bytes, LV2_URID type = 0);

private:
    LV2TestHost& mHost;
    const LilvPlugin* mPlugin = nullptr;
    LilvInstance* mInstance = nullptr;
    std::vector<uint32_t> mAudioIn;  // main inputs, then the side-chain input
    std::vector<uint32_t> mAudioOut; // main outputs
    std::map<std::string, uint32_t> mControlPorts;
    std::vector<float> mControlValues; // by port index
    std::int32_t mMaxBlockLength = 0;
    std::vector<LV2_Options_Option> mOptions;
    std::vector<LV2_Feature> mFeatureStore;
    std::vector<const LV2_Feature*> mFeatures;
};

// The chunk's stored parameter values (real values, index order), read the way the format is laid
// out: a 12-byte editor block, then one little-endian double per parameter.
std::vector<double> ChunkValues(const std::vector<std::uint8_t>& chunk);

} // namespace dyx::test
