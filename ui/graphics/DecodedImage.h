#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dyx
{

// An image decoded to 8-bit RGBA with straight (not premultiplied) alpha, rows top to bottom.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes
};

// Decodes PNG or JPEG bytes; nothing for bytes that are not an image the decoder reads.
std::optional<DecodedImage> DecodeImage(std::span<const unsigned char> bytes);

} // namespace dyx
