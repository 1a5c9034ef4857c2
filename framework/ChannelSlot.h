#pragma once

#include "framework/Sample.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <emmintrin.h>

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
        // Two samples per conversion instruction (spelt out: GCC widens a vector conversion of two
        // floats one sample at a time); widening is exact either way.
        double* out = mScratch.data();
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const __m128 f = _mm_loadu_ps(host + i);
            _mm_storeu_pd(out + i, _mm_cvtps_pd(f));
            _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(f, f)));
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
        for (; i + 4 <= n; i += 4)
        {
            const __m128 low = _mm_cvtpd_ps(_mm_loadu_pd(in + i));
            const __m128 high = _mm_cvtpd_ps(_mm_loadu_pd(in + i + 2));
            _mm_storeu_ps(host + i, _mm_movelh_ps(low, high));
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
    int Frames(int nFrames) const { return std::clamp(nFrames, 0, static_cast<int>(mScratch.size())); }

    bool mConnected = true;
    bool mConnectedBefore = true;
    std::vector<sample> mScratch;
    const float* mHostInput = nullptr;
    float* mHostOutput = nullptr;
};

} // namespace dyx
