/*
 * Turns separate float channels into a WAV file through libsndfile, as 32-bit float or as 16- or
 * 24-bit integers. Write interleaves a block and, for the integer formats, limits and counts the
 * samples beyond full scale. Close has to be called to learn whether the file could be finished,
 * because the destructor closes the handle without reporting anything.
 */
#include "app/AudioWriter.h"

#include "app/CommandError.h"

#include <sndfile.h>

#include <cmath>

namespace dyx
{

namespace
{

int LibraryFormat(SampleFormat format)
{
    switch (format)
    {
    case SampleFormat::kPcm16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case SampleFormat::kPcm24:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    case SampleFormat::kFloat:
        break;
    }
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

// Full scale for the integer formats; NaN has no sensible level and becomes silence.
float Clip(float x, std::int64_t& clipped)
{
    // NaN compares false with every number, so both range checks below would let it through.
    if (std::isnan(x))
    {
        ++clipped;
        return 0.f;
    }
    if (x > 1.f)
    {
        ++clipped;
        return 1.f;
    }
    if (x < -1.f)
    {
        ++clipped;
        return -1.f;
    }
    return x;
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
                         int sampleRate, SampleFormat format)
    : mDisplayName(displayName), mChannels(channels), mFormat(format)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = LibraryFormat(format);
    // Checked before opening, so a combination the library cannot write is reported with its
    // numbers and the file at `path` is left alone.
    if (!sf_format_check(&info))
        throw Failure(displayName + ": cannot write " + std::to_string(channels) + " channels at " +
                      std::to_string(sampleRate) + " Hz as " + SampleFormatName(format) + " WAV");
    mFile = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!mFile)
        throw Failure(displayName + ": cannot write: " + sf_strerror(nullptr));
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
    mInterleaved.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(mChannels));
    const bool clip = mFormat != SampleFormat::kFloat;
    for (int c = 0; c < mChannels; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const float x = channels[c][i];
            // Frame i of channel c lands at i * channels + c: in stereo, frame 3 of the second
            // channel goes to index 7.
            mInterleaved[static_cast<std::size_t>(i) * static_cast<std::size_t>(mChannels) +
                         static_cast<std::size_t>(c)] = clip ? Clip(x, mClipped) : x;
        }
    if (sf_writef_float(mFile, mInterleaved.data(), frames) != frames)
        throw Failure(mDisplayName + ": write error: " + sf_strerror(mFile));
    mFramesWritten += frames;
}

void AudioWriter::Close()
{
    if (!mFile)
        return;
    sf_write_sync(mFile);
    // Has to be read before sf_close, which frees the handle.
    const int error = sf_error(mFile);
    const int closed = sf_close(mFile);
    // Cleared before the throw below, so that the destructor does not close the handle again and a
    // second Close does nothing.
    mFile = nullptr;
    if (error != SF_ERR_NO_ERROR || closed != 0)
        throw Failure(mDisplayName +
                      ": could not finish the file: " + sf_error_number(error ? error : closed));
}

} // namespace dyx
