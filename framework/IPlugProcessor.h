#pragma once

#include "framework/ChannelConfig.h"
#include "framework/ChannelSlot.h"
#include "framework/Config.h"
#include "framework/HostBlock.h"
#include "framework/LatencyDelay.h"
#include "framework/Sample.h"

#include <atomic>
#include <cstdint>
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
    // Buffer length until the host announces its largest block.
    static constexpr int kInitialBlockLength = 512;
    // The most frames the channel buffers ever hold (per slot: 64 KiB); a host announcing more gets
    // buffers of this length and its blocks processed in slices.
    static constexpr int kMaxBlockLength = 8192;

    explicit IPlugProcessor(const Config& config);
    virtual ~IPlugProcessor() = default;
    IPlugProcessor(const IPlugProcessor&) = delete;
    IPlugProcessor& operator=(const IPlugProcessor&) = delete;

    // Per-block callback: inputs and outputs are arrays of channel pointers.
    virtual void RenderBlock(sample** inputs, sample** outputs, int nFrames) = 0;
    // Prepares processing for the current sample rate.
    virtual void ResetProcessing() {}

    // Sizes the channel buffers for the largest block the host will send (limited to
    // 1 .. kMaxBlockLength) and returns the length taken. It allocates, so it belongs on a
    // non-audio thread while no block runs: before audio starts, or while the host has stopped
    // processing. The processing state is left as it is. A block longer than the buffers is still
    // welcome: it is processed in slices of the buffer length, which gives the same samples as one
    // long block, without a reset and without allocating.
    int SetMaxBlockSize(int maxFrames);

    // The per-block entry on the audio thread, and the one place a block is cut into pieces. Nothing
    // the host passes is trusted: widths are clipped to the slots and buffers that exist, an
    // impossible side-chain index means none, frames <= 0 is an empty block, and a null input
    // buffer reads silence while a null output buffer receives nothing. RenderBlock sees at most
    // GetBlockLength() frames per call; longer blocks arrive as consecutive pieces, each announced
    // to the block's listener (an empty block has no piece).
    void ProcessBuffers(const HostBlock& block);

    int ConnectedChannelCount(ChannelDirection direction) const;
    int MaxChannels(ChannelDirection direction) const;
    // The input slot that carries the side-chain: the width of the main input.
    int SidechainSlot() const { return mSidechainSlot; }
    // The frames each channel buffer holds: the longest slice RenderBlock is given.
    int GetBlockLength() const { return mBlockLength; }
    const ChannelConfigList& GetChannelConfigs() const { return mChannelConfigs; }

    // Whether the plug-in can run at a sample rate; bindings refuse to instantiate at any other. The
    // base accepts every positive finite rate.
    virtual bool IsSampleRateSupported(double sampleRate) const;

    double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }

    int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
    // Stores the latency the plug-in now has and sets the host-bypass delay to it, cleared. Called
    // from the audio thread; allocates only beyond kReservedBypassLatency.
    virtual void ReportLatency(int latency);

protected:
    // Marks slots first .. first + count - 1 of one side; a disconnected slot presents its scratch.
    void ConnectChannels(ChannelDirection direction, int first, int count, bool connected);
    // Gives the connected input slots in the range the host buffers in order, read slice by slice.
    void AttachHostBuffers(int first, int count, const float* const* hostInputs, int nHostInputs);
    // Gives the connected output slots in the range the host buffers in order, filled slice by slice.
    void AttachHostBuffers(int first, int count, float* const* hostOutputs, int nHostOutputs);
    // The host's bypass: inputs to outputs, delayed by the reported latency.
    void PassThrough(int nFrames);
    // The input slots the coming RenderBlock will not read, bit i for slot i: their host samples are
    // not converted for it, and their buffers hold whatever they held. Called on the audio thread
    // right before each RenderBlock of the block entry (not before the host's bypass, which reads
    // the main inputs); a plug-in that answers from its settings should render with that answer.
    virtual std::uint32_t UnreadInputSlots() { return 0; }

private:
    std::vector<ChannelSlot>& Slots(ChannelDirection direction);
    const std::vector<ChannelSlot>& Slots(ChannelDirection direction) const;
    std::vector<sample*>& Pointers(ChannelDirection direction);
    void ClearDisconnectedInputs();
    // The block's host buffers for slots already connected as the block needs: the main inputs,
    // the side-chain (when wired) and the outputs, as the full wiring attaches them.
    void ReattachHostBuffers(int c, const float* sidechain, int d, const float* const* hostInputs,
                             float* const* hostOutputs);
    // One piece of a block: host frames offset .. offset + nFrames - 1, nFrames <= mBlockLength.
    void ProcessPiece(const HostBlock& block, int offset, int nFrames);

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

    // The widths ProcessBuffers last connected the slots for: a block of the same widths finds
    // every slot connected or not as it needs, and only takes its host buffers.
    bool mWired = false;
    int mWiredInputWidth = 0;
    int mWiredOutputWidth = 0;
    bool mWiredSidechain = false;
};

} // namespace dyx
