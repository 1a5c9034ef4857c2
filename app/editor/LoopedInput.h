#pragma once

#include "app/audio/AudioReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dyx
{

// An audio file played over and over. A file of up to kMemoryFrames frames is read once and
// looped in memory, so that a very short one (a single frame) costs no more than a long one; a
// longer file is read block by block and opened again at its end.
class LoopedInput
{
public:
    static constexpr std::int64_t kMemoryFrames = std::int64_t{1} << 20;

    // Throws a Failure naming the file and its role when it cannot be read.
    LoopedInput(const std::string& path, const std::string& role);

    int Channels() const { return mChannels; }
    int SampleRate() const { return mSampleRate; }
    bool InMemory() const { return !mReader; }

    // The next frames of the loop into `channels` (resized to Channels() buffers of at least
    // `frames` samples): `frames` of them from memory, wrapping at the end; up to `frames` from the
    // file. 0 only for a file without audio.
    int Read(std::vector<std::vector<float>>& channels, int frames);

private:
    std::string mPath;
    std::string mRole;
    int mChannels = 0;
    int mSampleRate = 0;
    std::optional<AudioReader> mReader;     // while streaming
    std::vector<std::vector<float>> mAudio; // in memory: the whole file
    std::size_t mFrames = 0;
    std::size_t mPosition = 0;
};

} // namespace dyx
