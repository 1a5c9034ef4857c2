/*
 * Appends values to a size-limited byte buffer and reads them back from a given position. Numbers
 * pass through one little-endian writer and reader, so the stored layout does not depend on the
 * machine's byte order. Each read returns the position after the value, or -1 on failure; as -1 is
 * itself refused as a position, a chain of reads can be checked once at the end.
 */
#include "framework/ChunkBuffer.h"

#include <bit>
#include <new>

namespace dyx
{

// Appends all the bytes or none. A null pointer is accepted only with a count of 0.
bool ChunkBuffer::PutBytes(const std::uint8_t* data, std::size_t count)
{
    if (!data || count == 0)
        return count == 0;
    if (count > static_cast<std::size_t>(mMaxSize - Size()))
        return false;
    try
    {
        mBytes.insert(mBytes.end(), data, data + count);
    }
    catch (const std::bad_alloc&)
    {
        return false; // vector::insert leaves the buffer as it was
    }
    return true;
}

bool ChunkBuffer::PutInt32(std::int32_t value)
{
    return PutLittleEndian(static_cast<std::uint32_t>(value), 4);
}

// The bit pattern is stored, not a converted number, so NaN payloads and negative zero are kept.
bool ChunkBuffer::PutFloat(float value)
{
    return PutLittleEndian(std::bit_cast<std::uint32_t>(value), 4);
}

bool ChunkBuffer::PutDouble(double value)
{
    return PutLittleEndian(std::bit_cast<std::uint64_t>(value), 8);
}

// On failure the value becomes 0 rather than keeping what the caller had in it.
int ChunkBuffer::GetInt32(std::int32_t& value, int position) const
{
    std::uint64_t bits = 0;
    position = GetLittleEndian(bits, 4, position);
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    return position;
}

int ChunkBuffer::GetFloat(float& value, int position) const
{
    std::uint64_t bits = 0;
    position = GetLittleEndian(bits, 4, position);
    value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    return position;
}

int ChunkBuffer::GetDouble(double& value, int position) const
{
    std::uint64_t bits = 0;
    position = GetLittleEndian(bits, 8, position);
    value = std::bit_cast<double>(bits);
    return position;
}

// Lowest byte first: 0x01020304 with width 4 is stored as 04 03 02 01. Width may be at most 8, the
// size of the local array.
bool ChunkBuffer::PutLittleEndian(std::uint64_t bits, int width)
{
    std::uint8_t bytes[8];
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return PutBytes(bytes, static_cast<std::size_t>(width));
}

int ChunkBuffer::GetLittleEndian(std::uint64_t& bits, int width, int position) const
{
    bits = 0;
    // Written as a comparison against what remains so that no sum can overflow.
    if (position < 0 || position > Size() || width > Size() - position)
        return -1;
    for (int i = 0; i < width; ++i)
        bits |= static_cast<std::uint64_t>(mBytes[static_cast<std::size_t>(position + i)]) << (8 * i);
    return position + width;
}

} // namespace dyx
