/*
 * Builds WAV files byte by byte in memory and parses them back into one float vector per channel.
 * Both directions go through two little-endian helpers, so the host's byte order doesn't matter
 * for the header fields. The writer puts the header in front of interleaved samples and writes the
 * buffer in one go. The reader loads the whole file, walks its chunks and stops at the first data
 * chunk, which must come after the format chunk that describes it.
 */
#include "tests/support/WavFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace dyx::test
{

namespace
{

// Appends the low `bytes` bytes of v, least significant first: 44100 (0xAC44) in 2 bytes becomes
// 44 AC.
void Put(std::vector<char>& out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t Get(const std::vector<char>& in, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    // Starting at the highest byte undoes Put's order: 44 AC gives 0xAC, then 0xAC44. The cast to
    // unsigned char keeps bytes from 0x80 up from spreading their sign into the upper bits.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

std::string WavHeader(bool floatSamples, int channels, int sampleRate, int bitsPerSample,
                      std::uint32_t dataBytes)
{
    const int bytesPerSample = bitsPerSample / 8;
    std::vector<char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36.
    Put(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, 16, 4);
    Put(out, floatSamples ? 3 : 1, 2);
    Put(out, static_cast<std::uint32_t>(channels), 2);
    Put(out, static_cast<std::uint32_t>(sampleRate), 4);
    Put(out, static_cast<std::uint32_t>(sampleRate * channels * bytesPerSample), 4);
    Put(out, static_cast<std::uint32_t>(channels * bytesPerSample), 2);
    Put(out, static_cast<std::uint32_t>(bitsPerSample), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, dataBytes, 4);
    return std::string(out.begin(), out.end());
}

bool WriteWav(const std::string& path, const Wav& wav)
{
    const int channels = static_cast<int>(wav.channels.size());
    const int bytesPerSample = wav.bitsPerSample / 8;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(wav.Frames() * channels * bytesPerSample);
    const std::string header =
        WavHeader(wav.bitsPerSample == 32, channels, wav.sampleRate, wav.bitsPerSample, dataBytes);
    std::vector<char> out(header.begin(), header.end());
    // Frames() measures the first channel only, so every other channel must be at least as long.
    for (std::size_t i = 0; i < wav.Frames(); ++i)
        for (const auto& channel : wav.channels)
        {
            if (wav.bitsPerSample == 32)
            {
                std::uint32_t bits = 0;
                // Copying the bit pattern keeps the float sample exact.
                std::memcpy(&bits, &channel[i], 4);
                Put(out, bits, 4);
            }
            else
            {
                // Clamping first keeps the result within -32767 to 32767. The reader divides by
                // 32768, so a written 1.0 comes back as about 0.99997.
                const long v = std::lround(std::fmax(-1., std::fmin(1., channel[i])) * 32767.);
                Put(out, static_cast<std::uint32_t>(v), 2);
            }
        }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // A file that could not be opened leaves the stream failed, so this gives false.
    return static_cast<bool>(file);
}

bool ReadWav(const std::string& path, Wav& wav)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (in.size() < 12 || std::memcmp(in.data(), "RIFF", 4) != 0 ||
        std::memcmp(in.data() + 8, "WAVE", 4) != 0)
        return false;
    int format = 0, channels = 0;
    std::size_t at = 12;
    while (at + 8 <= in.size())
    {
        const std::uint32_t size = Get(in, at + 4, 4);
        const std::size_t body = at + 8;
        // A chunk that announces more bytes than the file holds is refused before any sample is
        // read.
        if (body + size > in.size())
            return false;
        if (std::memcmp(in.data() + at, "fmt ", 4) == 0)
        {
            format = static_cast<int>(Get(in, body, 2));
            channels = static_cast<int>(Get(in, body + 2, 2));
            wav.sampleRate = static_cast<int>(Get(in, body + 4, 4));
            wav.bitsPerSample = static_cast<int>(Get(in, body + 14, 2));
            if (format == 0xFFFE && size >= 26) // extensible: the sub-format's first two bytes
                format = static_cast<int>(Get(in, body + 24, 2));
        }
        else if (std::memcmp(in.data() + at, "data", 4) == 0)
        {
            // channels is still 0 when no format chunk came first, so such a file is refused here.
            if (channels <= 0 ||
                (wav.bitsPerSample != 16 && wav.bitsPerSample != 24 && wav.bitsPerSample != 32))
                return false;
            // Accepts 32 bits only as float, and float only at 32 bits; 32-bit integer files are
            // refused.
            if ((wav.bitsPerSample == 32) != (format == 3))
                return false;
            const int bytes = wav.bitsPerSample / 8;
            // The division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2
            // frames.
            const std::size_t frames = size / static_cast<std::size_t>(bytes * channels);
            wav.channels.assign(static_cast<std::size_t>(channels), std::vector<float>(frames));
            for (std::size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const std::uint32_t raw = Get(in, body + (i * channels + c) * bytes, bytes);
                    float value = 0.f;
                    if (bytes == 4)
                        std::memcpy(&value, &raw, 4);
                    else
                    {
                        const int shift = 32 - 8 * bytes; // sign-extend
                        // Moving the sample to the top of the word lets the shift back copy its
                        // sign: 24-bit FFFFFF becomes FFFFFF00, then -1.
                        const auto signedValue = static_cast<std::int32_t>(raw << shift) >> shift;
                        value = static_cast<float>(signedValue / std::ldexp(1., 8 * bytes - 1));
                    }
                    wav.channels[static_cast<std::size_t>(c)][i] = value;
                }
            return true;
        }
        // Chunks start at even offsets, so an odd size is followed by one padding byte: a 5-byte
        // chunk takes 8 + 5 + 1.
        at = body + size + (size & 1);
    }
    return false;
}

} // namespace dyx::test
