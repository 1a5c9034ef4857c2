/*
 * Walks the chunks after the PNG signature, copying the IHDR fields and noting tRNS on the way,
 * and succeeds only on reaching an IDAT chunk, so bytes that end earlier give nothing.
 */
#include "ui/resources/PngInfo.h"

#include <array>
#include <cstring>
#include <string_view>

namespace dyx
{

namespace
{

constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t BigEndian32(const unsigned char* p)
{
    // Widened before shifting: an unsigned char promotes to int, where a top byte of 0x80 or more
    // would reach the sign bit.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

} // namespace

std::optional<PngInfo> ReadPngInfo(std::span<const unsigned char> bytes)
{
    if (bytes.size() < kSignature.size() ||
        std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0)
        return std::nullopt;

    PngInfo info;
    bool first = true;
    std::size_t at = kSignature.size();
    // Each chunk: 4 bytes length, 4 bytes type, the data, 4 bytes CRC.
    while (bytes.size() - at >= 12)
    {
        const std::uint32_t length = BigEndian32(&bytes[at]);
        const std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        // The loop condition leaves at least 12 bytes, so this subtraction cannot wrap; with 30
        // bytes left, a length of 18 fits and 19 is refused. It also keeps `at` from passing the
        // end.
        if (length > bytes.size() - at - 12)
            return std::nullopt;
        const unsigned char* data = &bytes[at + 8];
        if (first)
        {
            if (type != "IHDR" || length != 13)
                return std::nullopt;
            info.width = BigEndian32(data);
            info.height = BigEndian32(data + 4);
            info.bitDepth = data[8];
            info.colorType = data[9];
            first = false;
        }
        else if (type == "tRNS")
            info.hasTrns = true;
        else if (type == "IDAT")
            return info;
        at += 12 + std::size_t{length};
    }
    return std::nullopt;
}

} // namespace dyx
