#pragma once

#include "framework/ChunkBuffer.h"
#include "framework/IPluginBase.h"

#include <atomic>
#include <cstdint>

namespace dyx
{

// The layer through which a plug-in talks to its host's API.
class IPlugAPIBase : public IPluginBase
{
public:
    explicit IPlugAPIBase(const Config& config) : IPluginBase(config) {}

    // Restores a stored state: values and announcements (LoadState), then the host and the
    // editor are told every new value and the change counter moves on.
    void RestoreState(const ChunkBuffer& chunk);

    // Hands a parameter's normalised value to the host; the host binding overrides it. Called for
    // every index, also for ones the host never registered, which the binding ignores.
    virtual void SendParamValueToHost(int /*paramIdx*/, double /*normalisedValue*/) {}

    // The host polls this to learn that the plug-in's state has changed.
    std::uint32_t GetChangeCount() const { return mChangeCount.load(std::memory_order_relaxed); }
    void IncrementChangeCount() { mChangeCount.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> mChangeCount{0};
};

} // namespace dyx
