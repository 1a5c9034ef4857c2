#pragma once

#include "framework/IPlugProcessor.h"

#include <cstdint>
#include <vector>

namespace dyx
{

// What the LV2 enabled port does: instead of switching between the processed and the dry signal in
// one sample (a click), the output fades from one to the other over kFadeSeconds, one step per frame,
// so that a change arriving at a block's start is heard from that frame on. The dry signal is the
// input delayed by the latency in force, so it lines up with the processed signal and nothing
// moves in time; the host's latency stays what it was.
//
// Use per piece of a block, at most kMaxSliceFrames long (the pieces the block entry cuts): Keep the
// input before the chain runs (the host may process in place), then Mix into the outputs the chain
// wrote. Nothing allocates after construction.
class LV2EnableFade
{
public:
    static constexpr double kFadeSeconds = 0.010;
    static constexpr int kMaxSliceFrames = 8192;
    static_assert(kMaxSliceFrames >= IPlugProcessor::kMaxBlockLength, "the block entry's pieces fit");
    // The longest delay the dry signal can be given; the plug-in's own latency is far shorter.
    static constexpr int kMaxLatency = 8192;

    LV2EnableFade(int channels, double sampleRate, bool enabled);

    // Every stored input forgotten (silence), and the fade at rest on `enabled`.
    void Reset(bool enabled);

    // Stores input frames offset .. offset + frames - 1 (at most kMaxSliceFrames of them); a null
    // channel stores silence.
    void Keep(const float* const* inputs, int offset, int frames);
    // Turns the chain's output of the frames just kept (the same offset and count) into what the
    // host hears: the processed signal where the fade rests on enabled, the input `latency` frames
    // earlier where it rests on disabled, and a linear mix of both while it moves towards `enabled`.
    // A null channel is skipped.
    void Mix(float* const* outputs, int offset, int frames, int latency, bool enabled);

    // How much of the processed signal is heard now: 0 (disabled) .. 1 (enabled).
    double Weight() const { return static_cast<double>(mPosition) / mLength; }
    int FadeFrames() const { return mLength; }

private:
    static constexpr int kRingFrames = kMaxSliceFrames + kMaxLatency; // a power of two
    static constexpr std::uint32_t kRingMask = kRingFrames - 1;
    static_assert((kRingFrames & (kRingFrames - 1)) == 0);

    int mChannels;
    int mLength;                // frames of a whole fade
    int mPosition;              // 0 .. mLength: frames of the fade towards enabled behind us
    std::uint32_t mWritten = 0; // frames kept so far, modulo 2^32 (the ring index wraps with it)
    std::vector<float> mRing;   // channel c at [c * kRingFrames, (c + 1) * kRingFrames)
};

} // namespace dyx
