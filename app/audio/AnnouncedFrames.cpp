#include "app/audio/AnnouncedFrames.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace dyx
{

namespace
{

std::uint64_t Le(const unsigned char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int b = count - 1; b >= 0; --b)
        value = (value << 8) | bytes[b];
    return value;
}

// Streaming writers put this in a size field when they cannot know the length.
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

} // namespace

std::optional<std::int64_t> AnnouncedWavFrames(const std::string& path)
{
    // A FIFO or device gives its data once, to the reader that renders it.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0;
    if (!rf64 && std::memcmp(head, "RIFF", 4) != 0)
        return std::nullopt;
    std::uint64_t rf64DataSize = 0;
    std::uint64_t frameBytes = 0;
    // The header's chunks come before the data; a few dozen at most in any file seen in practice.
    for (int chunk = 0; chunk < 64; ++chunk)
    {
        unsigned char header[8];
        if (!in.read(reinterpret_cast<char*>(header), sizeof header))
            return std::nullopt;
        const std::uint32_t size = static_cast<std::uint32_t>(Le(header + 4, 4));
        if (std::memcmp(header, "data", 4) == 0)
        {
            const std::uint64_t dataSize = rf64 && size == kUnknownSize ? rf64DataSize : size;
            if (frameBytes == 0 || (!rf64 && size == kUnknownSize))
                return std::nullopt;
            return static_cast<std::int64_t>(dataSize / frameBytes);
        }
        const bool format = std::memcmp(header, "fmt ", 4) == 0;
        const bool sizes = std::memcmp(header, "ds64", 4) == 0;
        if ((format || sizes) && size >= 16)
        {
            unsigned char body[16];
            if (!in.read(reinterpret_cast<char*>(body), sizeof body))
                return std::nullopt;
            if (format)
                frameBytes = Le(body + 12, 2); // the block size: one frame of every channel
            else
                rf64DataSize = Le(body + 8, 8); // after the RIFF size
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1u)), std::ios::cur);
        }
        else
            in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
        if (!in)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace dyx
