#pragma once

#include "bindings/aax/HostSimulator.h"

#include <cstdint>
#include <vector>

namespace dyx
{

class IPlugInstance;

// DYX loaded the way a host loads it, through the host simulator: the component for the channel
// count, initialised at the sample rate; state only through the chunk calls. Result codes of the
// host interface become Failures.
class PluginHost
{
public:
    PluginHost(int channels, double sampleRate);

    int Channels() const { return mHost.Channels(); }

    std::vector<std::uint8_t> GetChunk();
    void SetChunk(const std::vector<std::uint8_t>& bytes);

    // `inputs`/`outputs` hold Channels() pointers; `sidechain` is one channel or nullptr.
    void Render(const float* const* inputs, float* const* outputs, int frames, const float* sidechain)
    {
        mHost.Render(inputs, outputs, frames, sidechain);
    }

    int Latency() const { return mHost.Latency(); }

    // The instance, for its parameter list, needle reading and gain reduction.
    const IPlugInstance& Plugin() const { return *mPlugin; }
    // The host itself, for its view of the editor.
    HostSimulator& Host() { return mHost; }

private:
    HostSimulator mHost;
    const IPlugInstance* mPlugin = nullptr;
};

} // namespace dyx
