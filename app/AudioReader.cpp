/*
 * Opens a sound file through libsndfile and hands out its samples as one float vector per channel.
 * The constructor either leaves an open handle with a positive channel count and sample rate or
 * throws, and each Read continues where the previous one stopped.
 */
#include "app/AudioReader.h"

#include "app/CommandError.h"

#include <sndfile.h>

namespace dyx
{

AudioReader::AudioReader(const std::string& path, const std::string& role)
    : mPath(path), mName(role + " " + path)
{
    if (path.empty())
        throw UsageError(role + ": the file name is empty");
    SF_INFO info{};
    mFile = sf_open(path.c_str(), SFM_READ, &info);
    if (!mFile)
        throw Failure(mName + ": cannot read as audio: " + sf_strerror(nullptr));
    if (info.channels <= 0 || info.samplerate <= 0)
    {
        // The destructor does not run when a constructor throws, so the handle has to be closed
        // here.
        sf_close(mFile);
        throw Failure(mName + ": the file names no channels or no sample rate");
    }
    mChannels = info.channels;
    mSampleRate = info.samplerate;
    mFrames = info.frames;
}

AudioReader::~AudioReader()
{
    sf_close(mFile);
}

int AudioReader::Read(std::vector<std::vector<float>>& channels, int frames)
{
    channels.resize(static_cast<std::size_t>(mChannels));
    // The vectors only grow, so samples past the returned count may be left from an earlier call.
    for (auto& channel : channels)
        if (channel.size() < static_cast<std::size_t>(frames))
            channel.resize(static_cast<std::size_t>(frames));
    if (frames <= 0)
        return 0;

    mInterleaved.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(mChannels));
    const sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), frames);
    // A short count alone is the normal end of the file.
    if (got < frames && sf_error(mFile) != SF_ERR_NO_ERROR)
        throw Failure(mName + ": read error: " + sf_strerror(mFile));

    const int n = static_cast<int>(got);
    for (int c = 0; c < mChannels; ++c)
    {
        float* out = channels[static_cast<std::size_t>(c)].data();
        for (int i = 0; i < n; ++i)
            out[i] = mInterleaved[static_cast<std::size_t>(i) * static_cast<std::size_t>(mChannels) +
                                  static_cast<std::size_t>(c)];
    }
    return n;
}

} // namespace dyx
