#pragma once

#include "app/audio/AudioReader.h"

#include <string>
#include <vector>

namespace dyx
{

// The external side-chain as the plug-in receives it: one channel. A multi-channel file is mixed
// to mono by averaging its channels; after the file's end the source continues as silence.
class SidechainSource
{
public:
    // Throws a Failure when the file cannot be read or its sample rate is not `sampleRate`.
    SidechainSource(const std::string& path, int sampleRate, const std::string& mainInputName);

    int FileChannels() const { return mReader.Channels(); }

    // Writes the next `frames` side-chain samples to `mono`.
    void Read(float* mono, int frames);

private:
    AudioReader mReader;
    bool mEnded = false;
    std::vector<std::vector<float>> mChannels;
};

// The average of the channels, in double precision and rounded once: for a mono source the
// samples themselves, for stereo (left + right) / 2 exactly.
float MixToMono(const std::vector<std::vector<float>>& channels, std::size_t frame);

} // namespace dyx
