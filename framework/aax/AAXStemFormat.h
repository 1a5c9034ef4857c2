#pragma once

#include <cstdint>

namespace dyx
{

// A host channel layout: an ordinal in the upper 16 bits, the channel count in the lower 16.
using AAXStemFormat = std::int32_t;

inline constexpr AAXStemFormat kAAXStemFormatNone = 0;
inline constexpr AAXStemFormat kAAXStemFormatMono = 0x00000001;
inline constexpr AAXStemFormat kAAXStemFormatStereo = 0x00010002;

// The layout of one or two channels; kAAXStemFormatNone for widths this binding does not describe.
constexpr AAXStemFormat StemFormatForChannels(int channels)
{
    switch (channels)
    {
    case 1:
        return kAAXStemFormatMono;
    case 2:
        return kAAXStemFormatStereo;
    default:
        return kAAXStemFormatNone;
    }
}

constexpr int StemChannelCount(AAXStemFormat format)
{
    return static_cast<int>(static_cast<std::uint32_t>(format) & 0xFFFFu);
}

} // namespace dyx
