#pragma once

#include "framework/Sample.h"

#include <vector>

namespace dyx
{

// Delays each channel by the same number of frames, so that the host's bypass keeps the latency
// the plug-in reported. One ring per channel, one write position shared by all.
class LatencyDelay
{
public:
    // Storage for reservedLength frames per channel is taken here, so that any length up to it
    // can later be set from the audio thread without allocating.
    LatencyDelay(int nChannels, int reservedLength);

    // Sets the delay in frames (negative counts as 0) and clears it.
    void SetLength(int length);
    int GetLength() const { return mLength; }
    int GetChannelCount() const { return mChannels; }

    // outputs[j][i] = inputs[j] as it was length frames earlier, for j below GetChannelCount();
    // a plain copy when the length is 0.
    // Inputs and outputs must not share memory.
    void Process(const sample* const* inputs, sample* const* outputs, int nFrames);
    // Stores the inputs as Process does, without playing anything out: while the plug-in itself
    // runs, the ring keeps the latest input, so that a bypass engaged later continues the signal
    // instead of replaying what an earlier bypassed stretch left behind.
    void Write(const sample* const* inputs, int nFrames);

private:
    // length > 0: the frames through the ring, in runs; outputs may be null.
    void Advance(const sample* const* inputs, sample* const* outputs, int nFrames);

    int mChannels;
    int mCapacity;
    int mLength = 0;
    int mPosition = 0;
    std::vector<sample> mRing; // channel j at [j * mCapacity, j * mCapacity + mLength)
};

} // namespace dyx
