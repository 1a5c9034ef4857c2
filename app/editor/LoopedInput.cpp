/*
 * Supplies an endless loop of an audio file, either from memory or by streaming. The constructor
 * settles which by trying to read the whole file, and from then on mReader tells the two apart: it
 * is empty when the audio is held in mAudio.
 */
#include "app/editor/LoopedInput.h"

#include <algorithm>

namespace dyx
{

LoopedInput::LoopedInput(const std::string& path, const std::string& role) : mPath(path), mRole(role)
{
    mReader.emplace(path, role);
    mChannels = mReader->Channels();
    mSampleRate = mReader->SampleRate();
    // Read the whole file unless it proves longer than memory should hold (the header may be wrong).
    mAudio.assign(static_cast<std::size_t>(mChannels), {});
    std::vector<std::vector<float>> block;
    constexpr int kBlock = 4096;
    std::int64_t total = 0;
    // The limit of 1048576 frames is 256 full blocks. A file of exactly that length gets one more
    // read, which returns 0, and so stays in memory.
    while (total <= kMemoryFrames)
    {
        const int got = mReader->Read(block, kBlock);
        if (got == 0)
        {
            mReader.reset();
            mFrames = static_cast<std::size_t>(total);
            return;
        }
        for (int c = 0; c < mChannels; ++c)
            mAudio[static_cast<std::size_t>(c)].insert(mAudio[static_cast<std::size_t>(c)].end(),
                                                       block[static_cast<std::size_t>(c)].begin(),
                                                       block[static_cast<std::size_t>(c)].begin() + got);
        total += got;
    }
    // Too long: streamed from the start.
    mAudio.clear();
    mReader.reset(); // closes the file before it opens again
    mReader.emplace(path, role);
}

int LoopedInput::Read(std::vector<std::vector<float>>& channels, int frames)
{
    if (mReader)
    {
        // A short block at the end of the file is handed on as it is. Only a read of 0 reopens the
        // file, and a second 0 means it has no audio.
        int got = mReader->Read(channels, frames);
        if (got == 0)
        {
            mReader.reset();
            mReader.emplace(mPath, mRole);
            got = mReader->Read(channels, frames);
        }
        return got;
    }
    // This also protects the modulo below from a length of 0.
    if (mFrames == 0 || frames <= 0)
        return 0;
    channels.resize(static_cast<std::size_t>(mChannels));
    // Buffers only grow, so samples past `frames` keep their old contents.
    for (auto& channel : channels)
        if (channel.size() < static_cast<std::size_t>(frames))
            channel.resize(static_cast<std::size_t>(frames));
    std::size_t done = 0;
    const std::size_t wanted = static_cast<std::size_t>(frames);
    while (done < wanted)
    {
        // With 3 frames held, position 2 and 5 wanted, the passes copy 1, 3 and 1 frames and leave
        // the position at 1.
        const std::size_t n = std::min(wanted - done, mFrames - mPosition);
        for (std::size_t c = 0; c < channels.size(); ++c)
            std::copy_n(mAudio[c].begin() + static_cast<std::ptrdiff_t>(mPosition), n,
                        channels[c].begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
        mPosition = (mPosition + n) % mFrames;
    }
    return frames;
}

} // namespace dyx
