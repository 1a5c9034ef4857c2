#pragma once

#include <cstdint>

namespace dyx
{

// White noise for synthesised programme material, from xorshift32: small, fast and the same
// everywhere, unlike the standard library's distributions. Values lie in -1..1.
class ProgrammeNoise
{
public:
    explicit ProgrammeNoise(std::uint32_t seed = 0x9E3779B9u) : mState(seed) {}

    double Next()
    {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return static_cast<double>(mState) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t mState;
};

} // namespace dyx
