#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dyx
{

// The host's record for one state chunk. The size field is whatever the host (or a damaged file)
// says; dataCapacity is how many bytes the data area really holds, and nothing beyond it is ever
// read or written.
struct AAXChunk
{
    std::int32_t chunkID = 0;
    std::int32_t size = 0;
    std::uint8_t* data = nullptr;
    std::size_t dataCapacity = 0;

    // The bytes that can safely be read: the size field, but never past the data area.
    std::size_t ReadableBytes() const
    {
        if (!data || size <= 0)
            return 0;
        return std::min(static_cast<std::size_t>(size), dataCapacity);
    }
};

} // namespace dyx
