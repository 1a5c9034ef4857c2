#pragma once

#include "host/ChannelConfig.h"
#include "host/ChannelSlot.h"
#include "host/Config.h"
#include "host/LatencyDelay.h"
#include "host/Sample.h"

#include <atomic>
#include <vector>

namespace dyx
{

// The audio side of a plug-in: sample rate, latency, the channel slots derived from the
// channel-configuration string and the per-block entry that routes host buffers through them.
class IPlugProcessor
{
public:
    using ChannelDirection = dyx::ChannelDirection;

    // Latency the host-bypass delay can take without allocating on the audio thread.
    static constexpr int kReservedBypassLatency = 4096;
    static constexpr int kInitialBlockLength = 512;

    explicit IPlugProcessor(const Config& config);
    virtual ~IPlugProcessor() = default;
    IPlugProcessor(const IPlugProcessor&) = delete;
    IPlugProcessor& operator=(const IPlugProcessor&) = delete;

    // Per-block callback: inputs and outputs are arrays of channel pointers.
    virtual void RenderBlock(sample** inputs, sample** outputs, int nFrames) = 0;
    // Prepares processing for the current sample rate.
    virtual void ResetProcessing() {}

    // The per-block entry on the audio thread. inputChannels and outputChannels are the widths of
    // the layout the host chose, sidechainIndex the host input that carries the side-chain (0:
    // none). Nothing the host passes is trusted: widths are clipped to the slots and buffers that
    // exist, an impossible side-chain index means none, nFrames <= 0 is an empty block, and a
    // null input buffer reads silence while a null output buffer receives nothing.
    void ProcessBuffers(const float* const* hostInputs, int nHostInputs, float* const* hostOutputs,
                        int nHostOutputs, int nFrames, int inputChannels, int outputChannels,
                        int sidechainIndex, bool masterBypass);

    int ConnectedChannelCount(ChannelDirection direction) const;
    int MaxChannels(ChannelDirection direction) const;
    // The input slot that carries the side-chain: the width of the main input.
    int SidechainSlot() const { return mSidechainSlot; }
    int GetBlockLength() const { return mBlockLength; }
    const ChannelConfigList& GetChannelConfigs() const { return mChannelConfigs; }

    double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }

    int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
    // Stores the latency the plug-in now has and sets the host-bypass delay to it, cleared. Called
    // from the audio thread; allocates only beyond kReservedBypassLatency.
    virtual void ReportLatency(int latency);

protected:
    // Marks slots first .. first + count - 1 of one side; a disconnected slot presents its scratch.
    void ConnectChannels(ChannelDirection direction, int first, int count, bool connected);
    // Gives the connected input slots in the range the host buffers in order, converted.
    void AttachHostBuffers(int first, int count, const float* const* hostInputs, int nHostInputs,
                           int nFrames);
    // Gives the connected output slots in the range the host buffers in order, to be filled later.
    void AttachHostBuffers(int first, int count, float* const* hostOutputs, int nHostOutputs);
    // Resizes and clears every scratch buffer when the length changes.
    void SetBlockLength(int frames);
    // The host's bypass: inputs to outputs, delayed by the reported latency.
    void PassThrough(int nFrames);

private:
    std::vector<ChannelSlot>& Slots(ChannelDirection direction);
    const std::vector<ChannelSlot>& Slots(ChannelDirection direction) const;
    std::vector<sample*>& Pointers(ChannelDirection direction);
    void ClearDisconnectedInputs();

    std::atomic<double> mSampleRate{44100.0};
    std::atomic<int> mLatency;

    ChannelConfigList mChannelConfigs;
    std::vector<ChannelSlot> mInputSlots;
    std::vector<ChannelSlot> mOutputSlots;
    // The arrays RenderBlock receives; entry i belongs to slot i.
    std::vector<sample*> mInputPointers;
    std::vector<sample*> mOutputPointers;
    LatencyDelay mBypassDelay;
    int mBlockLength = 0;
    int mSidechainSlot = 0;
};

} // namespace dyx
