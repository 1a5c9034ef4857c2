/*
 * Crossfades a chain's output with its own delayed input, held in one ring of past frames per
 * channel. Keep writes a slice at the counter mWritten and Mix reads back from that same counter,
 * so the two must alternate, with the same offset and count. mPosition carries a fade across
 * slices, one frame at a time.
 */
#include "bindings/lv2/LV2EnableFade.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dyx
{

// The length is at least 1 because Weight and Mix divide by it; at 48000 Hz it is 480 frames.
LV2EnableFade::LV2EnableFade(int channels, double sampleRate, bool enabled)
    : mChannels(std::max(channels, 0)),
      mLength(std::max(1, static_cast<int>(std::lround(kFadeSeconds * sampleRate)))),
      mPosition(enabled ? mLength : 0), mRing(static_cast<std::size_t>(mChannels) * kRingFrames, 0.f)
{
}

void LV2EnableFade::Reset(bool enabled)
{
    mPosition = enabled ? mLength : 0;
    mWritten = 0;
    std::fill(mRing.begin(), mRing.end(), 0.f);
}

void LV2EnableFade::Keep(const float* const* inputs, int offset, int frames)
{
    const std::size_t n = static_cast<std::size_t>(std::clamp(frames, 0, kMaxSliceFrames));
    // The frames land in the ring in at most two runs: up to its end, then from its start.
    const std::size_t at = mWritten & kRingMask;
    // With 16384 ring frames, at = 16000 and n = 512, 384 frames go to the end and 128 to the
    // start.
    const std::size_t first = std::min(n, static_cast<std::size_t>(kRingFrames) - at);
    for (int c = 0; c < mChannels; ++c)
    {
        float* ring = mRing.data() + static_cast<std::size_t>(c) * kRingFrames;
        const float* in = inputs[c];
        if (!in)
        {
            // Silence must be written, or Mix would replay what the ring held from its previous
            // turn.
            std::fill_n(ring + at, first, 0.f);
            std::fill_n(ring, n - first, 0.f);
            continue;
        }
        in += offset;
        std::copy_n(in, first, ring + at);
        std::copy_n(in + first, n - first, ring);
    }
    mWritten += static_cast<std::uint32_t>(n);
}

void LV2EnableFade::Mix(float* const* outputs, int offset, int frames, int latency, bool enabled)
{
    const int n = std::clamp(frames, 0, kMaxSliceFrames);
    const int target = enabled ? mLength : 0;
    // At rest on enabled the chain's output is the output, to the last bit.
    if (mPosition == target && enabled)
        return;
    // A full slice plus the longest delay is exactly the ring's 16384 frames, so the oldest frame
    // wanted is not yet overwritten.
    const std::uint32_t delay = static_cast<std::uint32_t>(std::clamp(latency, 0, kMaxLatency));
    // The slice's first frame was kept n frames ago.
    const std::uint32_t first = mWritten - static_cast<std::uint32_t>(n) - delay;
    const int step = enabled ? 1 : -1;
    const double length = mLength;
    for (int i = 0; i < n; ++i)
    {
        if (mPosition != target)
            mPosition += step;
        // Before enough frames were kept, first wraps below zero and the mask lands on ring frames
        // still zero.
        const std::uint32_t at = (first + static_cast<std::uint32_t>(i)) & kRingMask;
        for (int c = 0; c < mChannels; ++c)
        {
            float* out = outputs[c];
            if (!out)
                continue;
            out += offset;
            const float dry = mRing[static_cast<std::size_t>(c) * kRingFrames + at];
            if (mPosition == 0)
            {
                out[i] = dry;
            }
            else if (mPosition != mLength)
            {
                const double w = mPosition / length;
                out[i] = static_cast<float>(dry + w * (static_cast<double>(out[i]) - dry));
            }
        }
    }
}

} // namespace dyx
