#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dyx
{

// A growable run of bytes that the stored state is written into and read back from. Values are
// little-endian whatever the machine, so a chunk stored on one computer restores on any other.
// Reads never trust the bytes: a read that would leave the buffer yields position -1 and zero,
// and a read from position -1 fails again, so a chain of reads stops at the first short one.
class ChunkBuffer
{
public:
    static constexpr int kMaxSize = INT_MAX; // positions are ints

    // maxSize bounds the growth; appends beyond it fail like an allocation failure would.
    explicit ChunkBuffer(int maxSize = kMaxSize) : mMaxSize(maxSize > 0 ? maxSize : 0) {}

    int Size() const { return static_cast<int>(mBytes.size()); }
    const std::uint8_t* GetData() const { return mBytes.data(); }
    void Clear() { mBytes.clear(); }

    // Appends; false (and nothing appended) when the buffer cannot grow. A null data pointer
    // appends nothing.
    bool PutBytes(const std::uint8_t* data, std::size_t count);
    bool PutInt32(std::int32_t value);
    bool PutFloat(float value);
    bool PutDouble(double value);

    // Each returns the position after the value, or -1 with value zero when fewer than the
    // value's bytes remain from position (or position is negative).
    int GetInt32(std::int32_t& value, int position) const;
    int GetFloat(float& value, int position) const;
    int GetDouble(double& value, int position) const;

private:
    bool PutLittleEndian(std::uint64_t bits, int width);
    int GetLittleEndian(std::uint64_t& bits, int width, int position) const;

    int mMaxSize;
    std::vector<std::uint8_t> mBytes;
};

} // namespace dyx
