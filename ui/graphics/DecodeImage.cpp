/*
 * Decodes an image held in memory with stb_image, whose implementation is compiled into this
 * source file, and copies the pixels into a vector that the result owns.
 */
#include "ui/graphics/DecodedImage.h"

#include <climits>
#include <cstring>

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace dyx
{

std::optional<DecodedImage> DecodeImage(std::span<const unsigned char> bytes)
{
    // The decoder takes its length as an int, so a longer span would not survive the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels)
        return std::nullopt;
    DecodedImage image;
    image.width = width;
    image.height = height;
    // Widened before multiplying, so the product is not computed in int; 4 matches the channel
    // count requested above.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    image.rgba.resize(size);
    std::memcpy(image.rgba.data(), pixels, size);
    stbi_image_free(pixels);
    return image;
}

} // namespace dyx
