#pragma once

#include "host/Sample.h"

#include <algorithm>
#include <vector>

namespace dyx
{

// One channel of the processor's input or output side. Whether connected or not, the channel
// RenderBlock sees is the slot's own scratch buffer: a connected input holds the host's samples
// converted to 64 bits, a connected output is converted back to the host buffer after the block.
class ChannelSlot
{
public:
    bool IsConnected() const { return mConnected; }
    void SetConnected(bool connected) { mConnected = connected; }

    sample* Scratch() { return mScratch.data(); }
    const sample* Scratch() const { return mScratch.data(); }

    // Resizes the scratch buffer to frames samples and clears it. Not for the audio thread: it may
    // allocate.
    void SetLength(int frames) { mScratch.assign(static_cast<std::size_t>(std::max(frames, 0)), 0.0); }

    void Clear() { std::fill(mScratch.begin(), mScratch.end(), 0.0); }

    // The host buffer of the block being processed (nullptr: none). An input slot reads from it, an
    // output slot writes into it, one slice of at most the scratch length at a time.
    void SetHostInput(const float* host) { mHostInput = host; }
    void SetHostOutput(float* host) { mHostOutput = host; }

    // Input side: converts host frames offset .. offset + nFrames - 1 into the scratch buffer. A
    // host that hands over no buffer gets silence rather than a crash.
    void ReadHost(int offset, int nFrames)
    {
        const int n = Frames(nFrames);
        if (!mHostInput)
        {
            std::fill(mScratch.begin(), mScratch.begin() + n, 0.0);
            return;
        }
        const float* host = mHostInput + offset;
        for (int i = 0; i < n; ++i)
            mScratch[static_cast<std::size_t>(i)] = static_cast<sample>(host[i]);
    }

    // Output side: the first nFrames scratch samples go to host frames offset onwards.
    void WriteHost(int offset, int nFrames) const
    {
        if (!mHostOutput)
            return;
        float* host = mHostOutput + offset;
        const int n = Frames(nFrames);
        for (int i = 0; i < n; ++i)
            host[i] = static_cast<float>(mScratch[static_cast<std::size_t>(i)]);
    }

    // True once for every change from connected to disconnected since the previous call. A slot
    // that loses its source is then cleared, so that it reads silence instead of repeating the
    // last block it was given.
    bool TakeDisconnection()
    {
        const bool lost = mConnectedBefore && !mConnected;
        mConnectedBefore = mConnected;
        return lost;
    }

private:
    int Frames(int nFrames) const { return std::clamp(nFrames, 0, static_cast<int>(mScratch.size())); }

    bool mConnected = true;
    bool mConnectedBefore = true;
    std::vector<sample> mScratch;
    const float* mHostInput = nullptr;
    float* mHostOutput = nullptr;
};

} // namespace dyx
