#pragma once

#include "host/Config.h"

#include <atomic>

namespace dyx
{

using sample = double;

// The audio side of a plug-in: sample rate, latency and the per-block callbacks.
class IPlugProcessor
{
public:
    explicit IPlugProcessor(const Config& config);
    virtual ~IPlugProcessor() = default;
    IPlugProcessor(const IPlugProcessor&) = delete;
    IPlugProcessor& operator=(const IPlugProcessor&) = delete;

    // Per-block callback: inputs and outputs are arrays of channel pointers.
    virtual void RenderBlock(sample** inputs, sample** outputs, int nFrames) = 0;
    // Prepares processing for the current sample rate.
    virtual void ResetProcessing() {}

    double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }

    int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
    // Stores the latency the plug-in now has.
    virtual void ReportLatency(int latency) { mLatency.store(latency, std::memory_order_relaxed); }

private:
    std::atomic<double> mSampleRate{44100.0};
    std::atomic<int> mLatency;
};

} // namespace dyx
