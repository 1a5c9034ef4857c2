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

    // Resizes the scratch buffer to frames samples (reallocating only to grow) and clears it.
    void SetLength(int frames) { mScratch.assign(static_cast<std::size_t>(std::max(frames, 0)), 0.0); }

    void Clear() { std::fill(mScratch.begin(), mScratch.end(), 0.0); }

    // Input side: converts nFrames host samples into the scratch buffer. A host that hands over
    // no buffer gets silence rather than a crash.
    void ReadHost(const float* host, int nFrames)
    {
        const int n = Frames(nFrames);
        if (!host)
        {
            std::fill(mScratch.begin(), mScratch.begin() + n, 0.0);
            return;
        }
        for (int i = 0; i < n; ++i)
            mScratch[static_cast<std::size_t>(i)] = static_cast<sample>(host[i]);
    }

    // Output side: where the block's samples go afterwards (nullptr: nowhere).
    void SetHostOutput(float* host) { mHostOutput = host; }

    void WriteHost(int nFrames) const
    {
        if (!mHostOutput)
            return;
        const int n = Frames(nFrames);
        for (int i = 0; i < n; ++i)
            mHostOutput[i] = static_cast<float>(mScratch[static_cast<std::size_t>(i)]);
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
    float* mHostOutput = nullptr;
};

} // namespace dyx
