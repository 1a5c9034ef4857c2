#pragma once

#include "host/Sample.h"

#include <algorithm>
#include <cstring>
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
        // Two samples per conversion instruction; widening is exact either way.
        double* out = mScratch.data();
        int i = 0;
        for (; i + 2 <= n; i += 2)
        {
            FloatPair f;
            std::memcpy(&f, host + i, sizeof f);
            const SamplePair d = __builtin_convertvector(f, SamplePair);
            std::memcpy(out + i, &d, sizeof d);
        }
        for (; i < n; ++i)
            out[i] = static_cast<sample>(host[i]);
    }

    // Output side: where the block's samples go afterwards (nullptr: nowhere).
    void SetHostOutput(float* host) { mHostOutput = host; }

    void WriteHost(int nFrames) const
    {
        if (!mHostOutput)
            return;
        const int n = Frames(nFrames);
        // Two samples per conversion instruction, each rounded to nearest as a single conversion is.
        const double* in = mScratch.data();
        int i = 0;
        for (; i + 2 <= n; i += 2)
        {
            SamplePair d;
            std::memcpy(&d, in + i, sizeof d);
            const FloatPair f = __builtin_convertvector(d, FloatPair);
            std::memcpy(mHostOutput + i, &f, sizeof f);
        }
        for (; i < n; ++i)
            mHostOutput[i] = static_cast<float>(in[i]);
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
    using FloatPair = float __attribute__((vector_size(8)));
    using SamplePair = double __attribute__((vector_size(16)));

    int Frames(int nFrames) const { return std::clamp(nFrames, 0, static_cast<int>(mScratch.size())); }

    bool mConnected = true;
    bool mConnectedBefore = true;
    std::vector<sample> mScratch;
    float* mHostOutput = nullptr;
};

} // namespace dyx
