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
    for (int i = 0; i < nFrames; ++i)
    {
        for (int j = 0; j < mChannels; ++j)
        {
            sample& slot = mRing[static_cast<std::size_t>(j) * static_cast<std::size_t>(mCapacity) +
                                 static_cast<std::size_t>(mPosition)];
            if (outputs)
                outputs[j][i] = slot;
            slot = inputs[j][i];
        }
        if (++mPosition == mLength)
            mPosition = 0;
    }
}

} // namespace dyx
