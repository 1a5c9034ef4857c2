/*
 * Turns a side-chain file into a mono stream: each Read draws blocks from the reader until the
 * request is filled, mixes every frame down, and pads the rest with silence once the file has
 * ended.
 */
#include "app/render/SidechainSource.h"

#include "app/console/CommandError.h"

#include <algorithm>

namespace dyx
{

SidechainSource::SidechainSource(const std::string& path, int sampleRate, const std::string& mainInputName)
    : mReader(path, "--sidechain")
{
    // Nothing here resamples, so a file at another rate would run against the main input at the
    // wrong speed.
    if (mReader.SampleRate() != sampleRate)
        throw Failure("--sidechain " + path + ": sample rate " + std::to_string(mReader.SampleRate()) +
                      " Hz differs from " + mainInputName + "'s " + std::to_string(sampleRate) + " Hz");
}

void SidechainSource::Read(float* mono, int frames)
{
    int done = 0;
    while (!mEnded && done < frames)
    {
        // A short read is not the end: with 512 wanted and 300 got, the next pass asks for 212.
        const int got = mReader.Read(mChannels, frames - done);
        if (got == 0)
        {
            mEnded = true;
            break;
        }
        for (int i = 0; i < got; ++i)
            mono[done + i] = MixToMono(mChannels, static_cast<std::size_t>(i));
        done += got;
    }
    std::fill(mono + done, mono + frames, 0.f);
}

float MixToMono(const std::vector<std::vector<float>>& channels, std::size_t frame)
{
    if (channels.size() == 1)
        return channels[0][frame];
    double sum = 0.;
    for (const auto& channel : channels)
        sum += channel[frame];
    return static_cast<float>(sum / static_cast<double>(channels.size()));
}

} // namespace dyx
