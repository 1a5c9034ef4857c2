#include "app/audio/AudioWriter.h"

#include "app/audio/SoundFileOpen.h"
#include "app/console/CommandError.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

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

// The library stamps a float file's PEAK chunk with the time of writing; a fixed stamp of 0 keeps
// the peaks readers use and makes the bytes depend on the audio alone. The chunk sits in the
// header, before the data.
bool FixPeakStamp(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "r+b"), &std::fclose);
    if (!file)
        return false;
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head)
        return false;
    long at = 12;
    for (int chunk = 0; chunk < 32; ++chunk)
    {
        unsigned char header[8];
        if (std::fseek(file.get(), at, SEEK_SET) != 0 ||
            std::fread(header, 1, sizeof header, file.get()) != sizeof header)
            return true; // no PEAK chunk: nothing to fix
        if (std::memcmp(header, "data", 4) == 0)
            return true;
        if (std::memcmp(header, "PEAK", 4) == 0)
        {
            const unsigned char zero[4] = {0, 0, 0, 0};
            // After the chunk header: the format version (4 bytes), then the time stamp.
            return std::fseek(file.get(), at + 12, SEEK_SET) == 0 &&
                   std::fwrite(zero, 1, sizeof zero, file.get()) == sizeof zero &&
                   std::fflush(file.get()) == 0;
        }
        const std::uint32_t size = Le32(header + 4);
        if (size > (1u << 20))
            return true; // a header chunk this large is no header of ours
        at += 8 + static_cast<long>(size) + static_cast<long>(size & 1u);
    }
    return true;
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
    info.format = (mRf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | LibrarySubtype(format);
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
    if (!FixPeakStamp(mPath))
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
