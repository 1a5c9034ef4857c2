/*
 * Reads a sound file through libsndfile in steps of kFramesPerRead frames and deals the samples
 * out in whatever block size the caller asks for. ReadAhead refills one interleaved buffer, Read
 * copies from it, and mBufferedAt and mBufferedFrames mark how much of it is used up. The sample
 * type found on opening selects the conversion in ReadAhead and the answer of NativeFormat.
 */
#include "app/audio/AudioReader.h"

#include "app/audio/AnnouncedFrames.h"
#include "app/audio/SoundFileOpen.h"
#include "app/console/CommandError.h"

#include <sndfile.h>

#include <algorithm>

namespace dyx
{

namespace
{

// This is 2^-31. A 16-bit sample of 16384 arrives as 16384 * 65536 = 1073741824 and becomes 0.5.
constexpr double kIntegerScale = 1. / 2147483648.;

} // namespace

AudioReader::AudioReader(const std::string& path, const std::string& role)
    : mPath(path), mName(role + " " + path)
{
    if (path.empty())
        throw UsageError(role + ": the file name is empty");
    SF_INFO info{};
    std::string error;
    mFile = OpenSoundFile(path, SFM_READ, info, error);
    if (!mFile)
        throw Failure(mName + ": cannot read as audio: " + error);
    if (info.channels <= 0 || info.samplerate <= 0)
    {
        // A constructor that throws gets no destructor call, so the handle is closed here.
        sf_close(mFile);
        throw Failure(mName + ": the file names no channels or no sample rate");
    }
    mChannels = info.channels;
    mSampleRate = info.samplerate;
    mFrames = info.frames;
    // A stream of unknown length reads as the largest count there is.
    if (info.frames >= 0 && info.frames != SF_COUNT_MAX)
        mAnnouncedFrames = info.frames;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    // The header is read by opening the path a second time, which "-" is kept out of. The larger
    // count wins: with 1000 frames announced and 600 reported by the library, 1000 is kept.
    if ((major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64) && path != "-")
        if (const std::optional<std::int64_t> announced = AnnouncedWavFrames(path))
            mAnnouncedFrames = std::max(mAnnouncedFrames.value_or(0), *announced);
    mSubtype = info.format & SF_FORMAT_SUBMASK;
    switch (mSubtype)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
        mIntegerSamples = true;
        break;
    default:
        break;
    }
}

// Eight-bit files map to pcm16, the smallest format the writer has; 32-bit integers fall under the
// default and map to float.
SampleFormat AudioReader::NativeFormat() const
{
    switch (mSubtype)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
        return SampleFormat::kPcm16;
    case SF_FORMAT_PCM_24:
        return SampleFormat::kPcm24;
    default:
        return SampleFormat::kFloat;
    }
}

AudioReader::~AudioReader()
{
    sf_close(mFile);
}

int AudioReader::Read(std::vector<std::vector<float>>& channels, int frames)
{
    channels.resize(static_cast<std::size_t>(mChannels));
    for (auto& channel : channels)
        if (channel.size() < static_cast<std::size_t>(frames))
            channel.resize(static_cast<std::size_t>(frames));
    int done = 0;
    while (done < frames)
    {
        // Refills only when the buffer is used up. False means the data has ended, and the frames
        // copied so far are returned.
        if (mBufferedAt == mBufferedFrames && !ReadAhead())
            break;
        // With 300 frames buffered and 512 wanted, this pass copies 300 and leaves 212 for after
        // the refill.
        const int n = std::min(frames - done, mBufferedFrames - mBufferedAt);
        for (int c = 0; c < mChannels; ++c)
        {
            float* out = channels[static_cast<std::size_t>(c)].data() + done;
            const float* in = mInterleaved.data() +
                              static_cast<std::size_t>(mBufferedAt) * static_cast<std::size_t>(mChannels) +
                              static_cast<std::size_t>(c);
            for (int i = 0; i < n; ++i)
                out[i] = in[static_cast<std::size_t>(i) * static_cast<std::size_t>(mChannels)];
        }
        mBufferedAt += n;
        done += n;
    }
    return done;
}

bool AudioReader::ReadAhead()
{
    // Emptied first, so that a read that throws or finds nothing cannot hand out old frames again.
    mBufferedAt = 0;
    mBufferedFrames = 0;
    mInterleaved.resize(static_cast<std::size_t>(kFramesPerRead) * static_cast<std::size_t>(mChannels));
    sf_count_t got = 0;
    if (mIntegerSamples)
    {
        // Integers arrive left-justified in 32 bits and are scaled by 2^-31, the inverse of the
        // writer's 2^(bits-1): integer audio that passes through unchanged is written back as it was.
        mIntegers.resize(mInterleaved.size());
        got = sf_readf_int(mFile, mIntegers.data(), kFramesPerRead);
        const std::size_t samples =
            static_cast<std::size_t>(got > 0 ? got : 0) * static_cast<std::size_t>(mChannels);
        // A double holds every 32-bit integer exactly, so only the cast to float can round, and
        // samples of up to 24 bits pass even that unchanged.
        for (std::size_t i = 0; i < samples; ++i)
            mInterleaved[i] = static_cast<float>(static_cast<double>(mIntegers[i]) * kIntegerScale);
    }
    else
        got = sf_readf_float(mFile, mInterleaved.data(), kFramesPerRead);
    if (got < kFramesPerRead && sf_error(mFile) != SF_ERR_NO_ERROR)
        throw Failure(mName + ": read error: " + sf_strerror(mFile));
    mBufferedFrames = static_cast<int>(got > 0 ? got : 0);
    return mBufferedFrames > 0;
}

} // namespace dyx
