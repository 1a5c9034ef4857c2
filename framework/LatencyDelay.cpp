#include "framework/LatencyDelay.h"

#include <algorithm>

namespace dyx
{

LatencyDelay::LatencyDelay(int nChannels, int reservedLength)
    : mChannels(std::max(nChannels, 0)), mCapacity(std::max(reservedLength, 0)),
      mRing(static_cast<std::size_t>(mChannels) * static_cast<std::size_t>(mCapacity), 0.0)
{
}

void LatencyDelay::SetLength(int length)
{
    mLength = std::max(length, 0);
    mPosition = 0;
    if (mLength > mCapacity)
    {
        mCapacity = mLength;
        mRing.assign(static_cast<std::size_t>(mChannels) * static_cast<std::size_t>(mCapacity), 0.0);
    }
    else
    {
        // Only the first mLength words of each channel's ring are ever read until the next change.
        for (int j = 0; j < mChannels; ++j)
        {
            const auto start = mRing.begin() + static_cast<std::ptrdiff_t>(j) * mCapacity;
            std::fill(start, start + mLength, 0.0);
        }
    }
}

void LatencyDelay::Process(const sample* const* inputs, sample* const* outputs, int nFrames)
{
    if (mLength == 0)
    {
        for (int j = 0; j < mChannels; ++j)
            std::copy(inputs[j], inputs[j] + std::max(nFrames, 0), outputs[j]);
        return;
    }
    Advance(inputs, outputs, nFrames);
}

void LatencyDelay::Write(const sample* const* inputs, int nFrames)
{
    if (mLength > 0)
        Advance(inputs, nullptr, nFrames);
}

void LatencyDelay::Advance(const sample* const* inputs, sample* const* outputs, int nFrames)
{
    const int n = std::max(nFrames, 0);
    const int length = mLength;
    // The ring's slot at the position holds the input of length frames ago, and the slots after it
    // (wrapping around) the inputs that followed: read from the position on, the ring plays out
    // in order. Moved in runs of frames, not frame by frame.
    const int next = static_cast<int>((static_cast<long long>(mPosition) + n) % length);
    for (int j = 0; j < mChannels; ++j)
    {
        sample* ring = mRing.data() + static_cast<std::ptrdiff_t>(j) * mCapacity;
        const sample* in = inputs[j];
        sample* out = outputs ? outputs[j] : nullptr;
        if (n >= length)
        {
            // The whole ring plays out, then the block's own input up to length frames before its
            // end; the ring keeps the block's last length frames, the oldest at the new position.
            if (out)
            {
                std::copy(ring + mPosition, ring + length, out);
                std::copy(ring, ring + mPosition, out + (length - mPosition));
                std::copy(in, in + (n - length), out + length);
            }
            const sample* kept = in + (n - length);
            std::copy(kept, kept + (length - next), ring + next);
            std::copy(kept + (length - next), kept + length, ring);
            continue;
        }
        // Shorter than the delay: at most two runs, before and after the ring wraps.
        int position = mPosition;
        for (int done = 0; done < n;)
        {
            const int run = std::min(n - done, length - position);
            if (out)
                std::copy(ring + position, ring + position + run, out + done);
            std::copy(in + done, in + done + run, ring + position);
            done += run;
            position = position + run == length ? 0 : position + run;
        }
    }
    mPosition = next;
}

} // namespace dyx
