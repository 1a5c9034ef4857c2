#pragma once

#include "tests/support/lv2host/LV2Host.h"

#include <memory>
#include <string>
#include <vector>

namespace dyx::bench
{

struct ControlSetting
{
    std::string symbol;
    float value;
};

// One plug-in instance as the benchmark drives it: audio buffers connected before every block,
// run() timed by the caller.
class BenchPlugin
{
public:
    virtual ~BenchPlugin() = default;
    virtual int AudioInputs() const = 0;
    virtual int AudioOutputs() const = 0;
    virtual void Activate() {}
    virtual void Deactivate() {}
    // Points the audio ports at this block's buffers (and re-arms output event buffers); not timed.
    virtual void Connect(const float* const* /*inputs*/, float* const* /*outputs*/) {}
    virtual void Run(const float* const* inputs, float* const* outputs, int frames) = 0;
};

// The plug-ins a benchmark runs, instantiated on the lilv host the LV2 tests use too
// (lv2host::LV2Host, on the system's LV2_PATH), with the features a host gives: URID map and
// unmap, options with the block lengths and sample rate, and the bounded-block-length promise.
class BenchHost
{
public:
    // Throws std::runtime_error when the URI is unknown, a control symbol does not exist, a
    // required feature is missing or the plug-in cannot be instantiated.
    std::unique_ptr<BenchPlugin> Instantiate(const std::string& uri, double sampleRate, int block,
                                             const std::vector<ControlSetting>& controls);

private:
    lv2host::LV2Host mHost;
};

} // namespace dyx::bench
