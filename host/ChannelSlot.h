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

    // Output side: the first nFrames scratch samples go to host frames offset onwards.
    void WriteHost(int offset, int nFrames) const
    {
        if (!mHostOutput)
            return;
        float* host = mHostOutput + offset;
        const int n = Frames(nFrames);
        // Two samples per conversion instruction, each rounded to nearest as a single conversion is.
        const double* in = mScratch.data();
        int i = 0;
        for (; i + 2 <= n; i += 2)
        {
            SamplePair d;
            std::memcpy(&d, in + i, sizeof d);
            const FloatPair f = __builtin_convertvector(d, FloatPair);
            std::memcpy(host + i, &f, sizeof f);
        }
        for (; i < n; ++i)
            host[i] = static_cast<float>(in[i]);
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
    const float* mHostInput = nullptr;
    float* mHostOutput = nullptr;
};

} // namespace dyx
