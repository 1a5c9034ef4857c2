#include "app/audio/AudioWriter.h"

#include "app/audio/SoundFileOpen.h"
#include "app/console/CommandError.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dyx
{

namespace
{

int LibrarySubtype(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::kPcm16:
        return SF_FORMAT_PCM_16;
    case SampleFormat::kPcm24:
        return SF_FORMAT_PCM_24;
    case SampleFormat::kFloat:
        break;
    }
    return SF_FORMAT_FLOAT;
}

int BytesPerSample(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::kPcm16:
        return 2;
    case SampleFormat::kPcm24:
        return 3;
    case SampleFormat::kFloat:
        break;
    }
    return 4;
}

std::uint32_t Le32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void PutLe(unsigned char* at, std::uint32_t value, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        at[b] = static_cast<unsigned char>((value >> (8 * b)) & 0xFFu);
}

// The second to sixteenth bytes of the sub-format GUID every extensible WAV format shares; the
// first two are the plain format tag (3: IEEE float).
constexpr unsigned char kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A header chunk as it lies in the file: its 8-byte chunk header, body and pad byte included.
struct HeaderChunk
{
    std::string id;
    std::vector<unsigned char> bytes;
};

// An extensible format chunk for 32-bit float, as the library writes it, turned into the plain
// float format chunk with its (empty) extension size: the one float header that every reader takes
// without a warning. Nothing for any other format chunk.
std::optional<HeaderChunk> PlainFloatFormat(const HeaderChunk& format)
{
    const std::vector<unsigned char>& b = format.bytes;
    if (b.size() < 8 + 40 || Le32(b.data() + 4) < 40 || b[8] != 0xFE || b[9] != 0xFF || b[22] != 32 ||
        b[23] != 0 || b[32] != 3 || b[33] != 0 || std::memcmp(b.data() + 34, kSubFormatTail, 14) != 0)
        return std::nullopt;
    HeaderChunk plain{"fmt ", std::vector<unsigned char>(8 + 18, 0)};
    std::memcpy(plain.bytes.data(), "fmt ", 4);
    PutLe(plain.bytes.data() + 4, 18, 4);
    // Channels, rate, bytes per second, block size and bits stay as they are.
    std::memcpy(plain.bytes.data() + 8 + 2, b.data() + 8 + 2, 14);
    PutLe(plain.bytes.data() + 8, 3, 2);
    return plain;
}

// Finishes the header the library wrote, in place and without moving the data: the PEAK chunk of
// a float file gets a fixed time stamp of 0 (the library stamps it with the time of writing, and
// the same render should give the same bytes), and an extensible float format chunk becomes the
// plain one, its 22 spare bytes going to a JUNK chunk (the one that RF64 reserves, or a new one
// just before the data).
bool FinishHeader(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r+b"), &std::fclose);
    if (!file)
        return false;
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        return false;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0;
    std::vector<HeaderChunk> chunks;
    for (int chunk = 0; chunk < 32; ++chunk)
    {
        unsigned char header[8];
        if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
            return true; // no data chunk: not a header of ours
        if (std::memcmp(header, "data", 4) == 0)
            break;
        const std::uint32_t size = Le32(header + 4);
        if (size > (1u << 20))
            return true; // a header chunk this large is no header of ours
        HeaderChunk read{std::string(reinterpret_cast<const char*>(header), 4),
                         std::vector<unsigned char>(header, header + 8)};
        read.bytes.resize(8 + size + (size & 1u));
        if (std::fread(read.bytes.data() + 8, 1, read.bytes.size() - 8, file.get()) != read.bytes.size() - 8)
            return true;
        chunks.push_back(std::move(read));
    }
    std::size_t region = 0;
    for (const HeaderChunk& chunk : chunks)
        region += chunk.bytes.size();
    std::size_t freed = 0;
    for (HeaderChunk& chunk : chunks)
    {
        if (chunk.id == "PEAK" && chunk.bytes.size() >= 16)
            PutLe(chunk.bytes.data() + 12, 0, 4); // after the format version
        if (chunk.id == "fmt " && riff)
            if (const std::optional<HeaderChunk> plain = PlainFloatFormat(chunk))
            {
                freed = chunk.bytes.size() - plain->bytes.size();
                chunk = *plain;
            }
    }
    if (freed > 0)
    {
        const auto junk =
            std::find_if(chunks.begin(), chunks.end(), [](const HeaderChunk& c) { return c.id == "JUNK"; });
        if (junk == chunks.end())
            chunks.push_back({"JUNK", std::vector<unsigned char>(freed, 0)});
        else
            junk->bytes.resize(junk->bytes.size() + freed, 0);
        HeaderChunk& filler = junk == chunks.end() ? chunks.back() : *junk;
        std::memcpy(filler.bytes.data(), "JUNK", 4);
        PutLe(filler.bytes.data() + 4, static_cast<std::uint32_t>(filler.bytes.size() - 8), 4);
    }
    std::vector<unsigned char> rewritten;
    for (const HeaderChunk& chunk : chunks)
        rewritten.insert(rewritten.end(), chunk.bytes.begin(), chunk.bytes.end());
    if (rewritten.size() != region)
        return false;
    return std::fseek(file.get(), 12, SEEK_SET) == 0 &&
           std::fwrite(rewritten.data(), 1, rewritten.size(), file.get()) == rewritten.size() &&
           std::fflush(file.get()) == 0;
}

// Integer samples scale by 2^(bits-1) both ways, as the reader does: -1 is the lowest code and
// every code read in is written back unchanged. Beyond full scale (and NaN, which has no sensible
// level and becomes silence) counts as clipped; +1 itself lands one code below, on the highest.
int ToInteger(float x, int bits, std::int64_t& clipped)
{
    const double scale = static_cast<double>(1 << (bits - 1));
    const double highest = scale - 1.;
    double code = 0.;
    if (std::isnan(x) || x > 1.f || x < -1.f)
        ++clipped;
    if (!std::isnan(x))
        code = std::clamp(std::nearbyint(static_cast<double>(x) * scale), -scale, highest);
    // libsndfile takes integers left-justified in 32 bits.
    return static_cast<int>(code) * (1 << (32 - bits));
}

} // namespace

std::optional<SampleFormat> ParseSampleFormat(const std::string& text)
{
    if (text == "float")
        return SampleFormat::kFloat;
    if (text == "pcm16")
        return SampleFormat::kPcm16;
    if (text == "pcm24")
        return SampleFormat::kPcm24;
    return std::nullopt;
}

const char* SampleFormatName(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::kPcm16:
        return "pcm16";
    case SampleFormat::kPcm24:
        return "pcm24";
    case SampleFormat::kFloat:
        break;
    }
    return "float";
}

AudioWriter::AudioWriter(const std::string& path, const std::string& displayName, int channels,
                         int sampleRate, SampleFormat format, std::int64_t expectedFrames,
                         std::uint64_t plainWavDataLimit)
    : mPath(path), mDisplayName(displayName), mChannels(channels), mSampleRate(sampleRate), mFormat(format),
      mFrameBytes(static_cast<std::uint64_t>(channels > 0 ? channels : 1) *
                  static_cast<std::uint64_t>(BytesPerSample(format))),
      mPlainWavDataLimit(plainWavDataLimit)
{
    mRf64 =
        expectedFrames < 0 || static_cast<std::uint64_t>(expectedFrames) > plainWavDataLimit / mFrameBytes;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    // Float samples go in the extensible header, as RF64 writes them anyway: the plain header's
    // 16-byte format chunk for float lacks the size field that readers expect for any format other
    // than integer PCM, and some of them warn on every file.
    const int container = mRf64                            ? SF_FORMAT_RF64
                          : format == SampleFormat::kFloat ? SF_FORMAT_WAVEX
                                                           : SF_FORMAT_WAV;
    info.format = container | LibrarySubtype(format);
    if (!sf_format_check(&info))
        throw Failure(displayName + ": cannot write " + std::to_string(channels) + " channels at " +
                      std::to_string(sampleRate) + " Hz as " + SampleFormatName(format) + " WAV");
    std::string error;
    mFile = OpenSoundFile(path, SFM_WRITE, info, error);
    if (!mFile)
        throw Failure(displayName + ": cannot write: " + error);
    if (mRf64)
        sf_command(mFile, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
}

AudioWriter::~AudioWriter()
{
    if (mFile)
        sf_close(mFile);
}

void AudioWriter::Write(const float* const* channels, int frames)
{
    if (frames <= 0)
        return;
    if (!mRf64 &&
        (static_cast<std::uint64_t>(mFramesWritten) + static_cast<std::uint64_t>(frames)) * mFrameBytes >
            mPlainWavDataLimit)
        throw Failure(mDisplayName + ": the input runs longer than its header announced, beyond the " +
                      std::to_string(mPlainWavDataLimit) + " bytes of audio a WAV file holds");
    const std::size_t first = static_cast<std::size_t>(mPendingFrames) * static_cast<std::size_t>(mChannels);
    const std::size_t samples =
        first + static_cast<std::size_t>(frames) * static_cast<std::size_t>(mChannels);
    const int bits = mFormat == SampleFormat::kFloat ? 0 : BytesPerSample(mFormat) * 8;
    if (bits)
        mIntegers.resize(std::max(mIntegers.size(), samples));
    else
        mInterleaved.resize(std::max(mInterleaved.size(), samples));
    for (int c = 0; c < mChannels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const float x = channels[c][i];
            const std::size_t at = first + static_cast<std::size_t>(i) * static_cast<std::size_t>(mChannels) +
                                   static_cast<std::size_t>(c);
            if (bits)
                mIntegers[at] = ToInteger(x, bits, mClipped);
            else
                mInterleaved[at] = x;
        }
    mPendingFrames += frames;
    mFramesWritten += frames;
    if (mPendingFrames >= kFramesPerWrite)
        WritePending();
}

void AudioWriter::WritePending()
{
    if (mPendingFrames == 0)
        return;
    const sf_count_t written = mFormat != SampleFormat::kFloat
                                   ? sf_writef_int(mFile, mIntegers.data(), mPendingFrames)
                                   : sf_writef_float(mFile, mInterleaved.data(), mPendingFrames);
    if (written != mPendingFrames)
        throw Failure(mDisplayName + ": write error: " + sf_strerror(mFile));
    mPendingFrames = 0;
}

void AudioWriter::Close()
{
    if (!mFile)
        return;
    WritePending();
    // Reaching the disk is the commit's part (OutputFile): only then is the whole file, header
    // included, finished.
    const int error = sf_error(mFile);
    const int closed = sf_close(mFile);
    mFile = nullptr;
    if (error != SF_ERR_NO_ERROR || closed != 0)
        throw Failure(mDisplayName +
                      ": could not finish the file: " + sf_error_number(error ? error : closed));
    if (!FinishHeader(mPath))
        throw Failure(mDisplayName + ": could not finish the file's header");
    VerifyAudioFile(mPath, mDisplayName, mChannels, mSampleRate, mFramesWritten);
}

void VerifyAudioFile(const std::string& path, const std::string& displayName, int channels, int sampleRate,
                     std::int64_t frames)
{
    SF_INFO info{};
    std::string error;
    SNDFILE* file = OpenSoundFile(path, SFM_READ, info, error);
    if (!file)
        throw Failure(displayName + ": the finished file does not read back as audio: " + error);
    sf_close(file);
    if (info.channels != channels || info.samplerate != sampleRate || info.frames != frames)
        throw Failure(displayName + ": the finished file reads back as " + std::to_string(info.frames) +
                      " frames of " + std::to_string(info.channels) + " channels at " +
                      std::to_string(info.samplerate) + " Hz instead of " + std::to_string(frames) +
                      " frames of " + std::to_string(channels) + " at " + std::to_string(sampleRate) + " Hz");
}

} // namespace dyx
