#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dyx::test
{

// A small WAV reader and writer of our own, so that the tool's files are checked by code that
// shares nothing with the tool.
struct Wav
{
    int sampleRate = 44100;
    int bitsPerSample = 32; // 32: IEEE float; 16 or 24: integer PCM
    std::vector<std::vector<float>> channels;

    std::size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// The 44-byte header of a plain WAV file of IEEE float or integer PCM samples, with a data chunk
// announcing `dataBytes` (more than follow, for a header that lies).
std::string WavHeader(bool floatSamples, int channels, int sampleRate, int bitsPerSample,
                      std::uint32_t dataBytes);

// Writes float (32 bits) or 16-bit PCM; false when the file cannot be written.
bool WriteWav(const std::string& path, const Wav& wav);
// Reads float or 16/24-bit PCM (integers scaled by 1/2^(bits-1)); false for anything else.
bool ReadWav(const std::string& path, Wav& wav);

} // namespace dyx::test
