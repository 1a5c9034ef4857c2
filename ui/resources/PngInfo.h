#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace dyx
{

// What a PNG file's header says about it, read without decoding the image.
struct PngInfo
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;    // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool hasTrns = false; // a tRNS chunk (transparency) comes before the image data
};

// Reads the signature, the IHDR chunk and the chunks up to the first IDAT. Bytes that are not a
// well-formed PNG header (wrong signature, truncated chunk, IHDR not first) give nothing.
std::optional<PngInfo> ReadPngInfo(std::span<const unsigned char> bytes);

} // namespace dyx
