/*
 * Carries host blocks through channel slots into RenderBlock and back. ProcessBuffers clips the
 * host's widths, connects the slots (or only swaps their host buffers when the widths match the
 * last block) and cuts the block into pieces of at most mBlockLength frames. For each piece,
 * ProcessPiece reads the inputs, then renders or passes the delayed input through, then writes the
 * outputs. The mWired fields remember the last wiring; SetMaxBlockSize discards it along with the
 * old buffers, so it must not run during a block.
 */
#include "framework/IPlugProcessor.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

namespace
{

std::size_t Index(int i)
{
    return static_cast<std::size_t>(i);
}

int Count(const std::vector<ChannelSlot>& slots)
{
    return static_cast<int>(slots.size());
}

// Slots first .. first + count - 1, clipped to the nSlots that exist; hosts and callers may pass
// any range, including ones whose end does not fit an int.
struct SlotRange
{
    int begin;
    int end;
};

SlotRange ClipRange(int first, int count, int nSlots)
{
    // Summed as long long because first + count may exceed an int. With 8 slots, first 6 and count
    // 5 end at 8, which leaves slots 6 and 7; first 9 begins at 8 and is empty.
    const long long end = std::min(static_cast<long long>(first) + count, static_cast<long long>(nSlots));
    const int begin = std::clamp(first, 0, nSlots);
    // An end before the beginning becomes an empty range: first 3 with count -2 gives 3 to 3, not
    // 3 to 1.
    return {begin, std::max(begin, static_cast<int>(end))};
}

ChannelConfigList ParseConfigRecord(const Config& config)
{
    ChannelConfigList configs;
    ParseChannelConfigs(config.channelIOStr ? config.channelIOStr : "", configs);
    return configs;
}

} // namespace

// The initialisers depend on the members' declaration order: the parsed configurations size the
// slots, the slots size the pointer arrays, and MaxChannels counts the slots for the bypass delay.
// The delay is given the narrower side's width, so 4 inputs and 2 outputs ask for 2 channels.
IPlugProcessor::IPlugProcessor(const Config& config)
    : mLatency(config.latency), mChannelConfigs(ParseConfigRecord(config)),
      mInputSlots(Index(std::max(mChannelConfigs.maxInputChannels, 0))),
      mOutputSlots(Index(std::max(mChannelConfigs.maxOutputChannels, 0))),
      mInputPointers(mInputSlots.size(), nullptr), mOutputPointers(mOutputSlots.size(), nullptr),
      mBypassDelay(std::min(MaxChannels(ChannelDirection::Input), MaxChannels(ChannelDirection::Output)),
                   std::max(kReservedBypassLatency, config.latency)),
      mSidechainSlot(mChannelConfigs.MainInputWidth())
{
    // Every slot starts connected; the first block connects what the host's layout has.
    mBypassDelay.SetLength(config.latency);
    // mBlockLength is still 0, so this call cannot return early: it sizes every slot and replaces
    // the null pointers set above.
    SetMaxBlockSize(kInitialBlockLength);
}

std::vector<ChannelSlot>& IPlugProcessor::Slots(ChannelDirection direction)
{
    return direction == ChannelDirection::Input ? mInputSlots : mOutputSlots;
}

const std::vector<ChannelSlot>& IPlugProcessor::Slots(ChannelDirection direction) const
{
    return direction == ChannelDirection::Input ? mInputSlots : mOutputSlots;
}

std::vector<sample*>& IPlugProcessor::Pointers(ChannelDirection direction)
{
    return direction == ChannelDirection::Input ? mInputPointers : mOutputPointers;
}

int IPlugProcessor::ConnectedChannelCount(ChannelDirection direction) const
{
    const std::vector<ChannelSlot>& slots = Slots(direction);
    return static_cast<int>(std::count_if(slots.begin(), slots.end(),
                                          [](const ChannelSlot& slot) { return slot.IsConnected(); }));
}

int IPlugProcessor::MaxChannels(ChannelDirection direction) const
{
    return Count(Slots(direction));
}

bool IPlugProcessor::IsSampleRateSupported(double sampleRate) const
{
    // A NaN already fails the comparison; isfinite is there for infinity.
    return sampleRate > 0. && std::isfinite(sampleRate);
}

void IPlugProcessor::ReportLatency(int latency)
{
    mLatency.store(latency, std::memory_order_relaxed);
    mBypassDelay.SetLength(latency);
}

void IPlugProcessor::ConnectChannels(ChannelDirection direction, int first, int count, bool connected)
{
    std::vector<ChannelSlot>& slots = Slots(direction);
    std::vector<sample*>& pointers = Pointers(direction);
    const SlotRange range = ClipRange(first, count, Count(slots));
    for (int i = range.begin; i < range.end; ++i)
    {
        ChannelSlot& slot = slots[Index(i)];
        slot.SetConnected(connected);
        if (!connected)
        {
            // RenderBlock receives one pointer per slot, connected or not, so a disconnected slot
            // shows its own buffer.
            pointers[Index(i)] = slot.Scratch();
            // A host buffer from an earlier block may no longer exist.
            slot.SetHostInput(nullptr);
            slot.SetHostOutput(nullptr);
        }
    }
}

void IPlugProcessor::AttachHostBuffers(int first, int count, const float* const* hostInputs, int nHostInputs)
{
    const SlotRange range = ClipRange(first, count, Count(mInputSlots));
    // Counts connected slots rather than slot indices: if only slots 0 and 2 of the range are
    // connected, slot 2 takes hostInputs[1].
    int next = 0;
    for (int i = range.begin; i < range.end; ++i)
    {
        ChannelSlot& slot = mInputSlots[Index(i)];
        if (!slot.IsConnected())
            continue;
        // A slot left without a host buffer reads silence.
        slot.SetHostInput(next < nHostInputs ? hostInputs[next] : nullptr);
        ++next;
        // RenderBlock is not handed host memory: it works on the slot's own buffer, which
        // ProcessPiece fills through ReadHost at each piece's offset.
        mInputPointers[Index(i)] = slot.Scratch();
    }
}

void IPlugProcessor::AttachHostBuffers(int first, int count, float* const* hostOutputs, int nHostOutputs)
{
    const SlotRange range = ClipRange(first, count, Count(mOutputSlots));
    int next = 0;
    for (int i = range.begin; i < range.end; ++i)
    {
        ChannelSlot& slot = mOutputSlots[Index(i)];
        if (!slot.IsConnected())
            continue;
        slot.SetHostOutput(next < nHostOutputs ? hostOutputs[next] : nullptr);
        ++next;
        mOutputPointers[Index(i)] = slot.Scratch();
    }
}

int IPlugProcessor::SetMaxBlockSize(int maxFrames)
{
    // The lower limit of 1 matters to ProcessBuffers, whose loop advances by this length and would
    // never end with 0.
    const int frames = std::clamp(maxFrames, 1, kMaxBlockLength);
    // An unchanged length keeps buffers, pointers and wiring as they are.
    if (frames == mBlockLength)
        return frames;
    mBlockLength = frames;
    mWired = false;
    for (std::size_t i = 0; i < mInputSlots.size(); ++i)
    {
        mInputSlots[i].SetLength(frames);
        mInputPointers[i] = mInputSlots[i].Scratch();
    }
    for (std::size_t i = 0; i < mOutputSlots.size(); ++i)
    {
        mOutputSlots[i].SetLength(frames);
        mOutputPointers[i] = mOutputSlots[i].Scratch();
    }
    return frames;
}

void IPlugProcessor::ReattachHostBuffers(int c, const float* sidechain, int d, const float* const* hostInputs,
                                         float* const* hostOutputs)
{
    // Needs the widths of the last full wiring: slots 0 to c - 1 are then all connected, and slot
    // i takes host buffer i directly.
    for (int i = 0; i < c; ++i)
        mInputSlots[Index(i)].SetHostInput(hostInputs[i]);
    // Comes after the main inputs because c may reach past the side-chain slot. With a main width
    // of 2 and c = 3, slot 2 first takes host input 2 and then the side-chain, as in the full
    // wiring.
    if (mWiredSidechain && mSidechainSlot < Count(mInputSlots))
        mInputSlots[Index(mSidechainSlot)].SetHostInput(sidechain);
    for (int i = 0; i < d; ++i)
        mOutputSlots[Index(i)].SetHostOutput(hostOutputs[i]);
}

void IPlugProcessor::ClearDisconnectedInputs()
{
    // ProcessPiece refills connected slots only, so without clearing, a disconnected slot would go
    // on showing RenderBlock the samples it last read.
    for (ChannelSlot& slot : mInputSlots)
    {
        if (slot.TakeDisconnection())
            slot.Clear();
    }
}

void IPlugProcessor::PassThrough(int nFrames)
{
    const int n = std::clamp(nFrames, 0, mBlockLength);
    mBypassDelay.Process(mInputPointers.data(), mOutputPointers.data(), n);
    // Outputs without a matching input stay silent.
    for (std::size_t j = static_cast<std::size_t>(mBypassDelay.GetChannelCount()); j < mOutputPointers.size();
         ++j)
        std::fill(mOutputPointers[j], mOutputPointers[j] + n, 0.0);
}

void IPlugProcessor::ProcessPiece(const HostBlock& block, int offset, int nFrames)
{
    const bool masterBypass = block.masterBypass;
    // The listener is optional. It is told before UnreadInputSlots and RenderBlock run, so
    // whatever it changes for this piece is in place for both.
    if (block.pieces)
        block.pieces->BeforePiece(block, offset, nFrames);
    const std::uint32_t unread = masterBypass ? 0 : UnreadInputSlots();
    for (std::size_t i = 0; i < mInputSlots.size(); ++i)
    {
        // Slots from 32 on have no bit in the mask and are read regardless. That test must come
        // first, as shifting a 32-bit value by 32 or more is undefined. An answer of 4 (binary
        // 100) skips slot 2 alone.
        const bool read = i >= 32 || (unread >> i & 1) == 0;
        if (mInputSlots[i].IsConnected() && read)
            mInputSlots[i].ReadHost(offset, nFrames);
    }
    if (masterBypass)
    {
        PassThrough(nFrames);
    }
    else
    {
        // The bypass delay hears the input while the plug-in runs too: engaged again, it plays the
        // input of latency frames ago, never a stretch from an earlier bypass.
        mBypassDelay.Write(mInputPointers.data(), nFrames);
        // Follows the delay's Write because RenderBlock gets the inputs through non-const pointers
        // and could overwrite them.
        RenderBlock(mInputPointers.data(), mOutputPointers.data(), nFrames);
    }
    for (const ChannelSlot& slot : mOutputSlots)
    {
        if (slot.IsConnected())
            slot.WriteHost(offset, nFrames);
    }
    if (block.pieces)
        block.pieces->AfterPiece(block, offset, nFrames);
}

void IPlugProcessor::ProcessBuffers(const HostBlock& block)
{
    const float* const* hostInputs = block.inputs;
    float* const* hostOutputs = block.outputs;
    int nHostInputs = block.nInputs;
    int nHostOutputs = block.nOutputs;
    const int nFrames = block.frames;
    const int inputChannels = block.inputChannels;
    const int outputChannels = block.outputChannels;
    const int sidechainIndex = block.sidechainIndex;
    const bool masterBypass = block.masterBypass;
    // A null array counts as no buffers, whatever count came with it, so nothing below indexes it.
    if (!hostInputs)
        nHostInputs = 0;
    if (!hostOutputs)
        nHostOutputs = 0;
    nHostInputs = std::max(nHostInputs, 0);
    nHostOutputs = std::max(nHostOutputs, 0);
    const int frames = std::max(nFrames, 0);

    // Inputs: the main channels from host index 0, the side-chain from its own index into the
    // side-chain slot. Outputs: the first d slots receive host buffers, the rest write into their
    // scratch.
    const int nInputSlots = Count(mInputSlots);
    // With 2 slots, 6 announced channels and 4 host buffers, c is 2; with a single host buffer it
    // is 1.
    const int c = std::clamp(inputChannels, 0, std::min(nInputSlots, nHostInputs));
    // Host index 0 is the first main channel, so 0 means no side-chain, just as a negative index
    // does.
    const bool hasSidechain = sidechainIndex > 0 && sidechainIndex < nHostInputs;
    const bool wiresSidechain = mChannelConfigs.maxInputBuses > 1 && hasSidechain;
    const float* sidechain = wiresSidechain ? hostInputs[sidechainIndex] : nullptr;
    const int nOutputSlots = Count(mOutputSlots);
    const int d = std::clamp(outputChannels, 0, std::min(nOutputSlots, nHostOutputs));
    // Equal widths mean the same slots are connected, but the host may pass other buffers in each
    // block, so those are still taken anew.
    if (mWired && c == mWiredInputWidth && d == mWiredOutputWidth && wiresSidechain == mWiredSidechain)
    {
        ReattachHostBuffers(c, sidechain, d, hostInputs, hostOutputs);
    }
    else
    {
        ConnectChannels(ChannelDirection::Input, 0, c, true);
        ConnectChannels(ChannelDirection::Input, c, nInputSlots - c, false);
        if (wiresSidechain)
        {
            // Must follow the two calls above, the second of which disconnects this slot whenever
            // it lies at or beyond c.
            ConnectChannels(ChannelDirection::Input, mSidechainSlot, 1, true);
            AttachHostBuffers(0, c, hostInputs, nHostInputs);
            // The shifted array makes the side-chain buffer entry 0 of a list of one, which is
            // where AttachHostBuffers starts counting.
            AttachHostBuffers(mSidechainSlot, 1, hostInputs + sidechainIndex, 1);
        }
        else
        {
            AttachHostBuffers(0, c, hostInputs, nHostInputs);
        }
        ClearDisconnectedInputs();

        ConnectChannels(ChannelDirection::Output, 0, nOutputSlots, true);
        ConnectChannels(ChannelDirection::Output, d, nOutputSlots - d, false);
        // The full range is fine here: slots from d on were just disconnected and are skipped, so
        // only the first d take host buffers.
        AttachHostBuffers(0, nOutputSlots, hostOutputs, nHostOutputs);
        mWired = true;
        mWiredInputWidth = c;
        mWiredOutputWidth = d;
        mWiredSidechain = wiresSidechain;
    }

    if (frames == 0)
    {
        // An empty block touches no buffer but still reaches the plug-in, whose end-of-block work
        // (meter, latency) runs whatever the count.
        if (masterBypass)
            PassThrough(0);
        else
            RenderBlock(mInputPointers.data(), mOutputPointers.data(), nFrames);
        return;
    }
    // The chain keeps its state from call to call, so consecutive slices give the samples one call
    // over the whole block would: a host's block longer than the buffers needs neither a reset nor
    // memory on the audio thread.
    for (int done = 0; done < frames;)
    {
        // With buffers of 512 frames, a block of 1200 becomes pieces of 512, 512 and 176 at
        // offsets 0, 512 and 1024.
        const int n = std::min(mBlockLength, frames - done);
        ProcessPiece(block, done, n);
        done += n;
    }
}

} // namespace dyx
