#pragma once

#include <algorithm>
#include <cstdint>

namespace dyx
{

// The gain reduction the plug-in reports at the end of each block, gathered over the blocks that
// lie within the input (not the latency tail): the strongest, and the average weighted by frames.
class ReductionStats
{
public:
    void Add(std::int64_t blockStart, int frames, std::int64_t inputFrames, double gainReductionDb)
    {
        const std::int64_t inside = std::clamp<std::int64_t>(inputFrames - blockStart, 0, frames);
        if (inside == 0)
            return;
        mPeak = std::min(mPeak, gainReductionDb);
        mWeighted += gainReductionDb * static_cast<double>(inside);
        mFrames += inside;
    }
    double Peak() const { return mPeak; }
    double Average() const { return mFrames > 0 ? mWeighted / static_cast<double>(mFrames) : 0.; }

private:
    double mPeak = 0.;
    double mWeighted = 0.;
    std::int64_t mFrames = 0;
};

} // namespace dyx
