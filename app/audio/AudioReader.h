#pragma once

#include "app/audio/AudioWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace dyx
{

// Reads any file libsndfile understands, block by block, as 32-bit samples per channel: a whole
// hour of audio never has to sit in memory. Integer samples are scaled by 1/2^(bits-1), exactly.
class AudioReader
{
public:
    // Throws a Failure naming the file and its role ("IN", "--sidechain") when it cannot be
    // opened or read as audio.
    AudioReader(const std::string& path, const std::string& role);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const std::string& Path() const { return mPath; }
    int Channels() const { return mChannels; }
    int SampleRate() const { return mSampleRate; }
    // As the library reads the file's header, trimmed to what a file on the disk holds; reading
    // stops at the real end either way.
    std::int64_t Frames() const { return mFrames; }
    // What the header promises, before any trimming; nothing when the length is not known (a
    // stream that does not say). Fewer frames read than this means the input was cut short.
    std::optional<std::int64_t> AnnouncedFrames() const { return mAnnouncedFrames; }
    // The writable format closest to the file's own samples without losing any: pcm16 for 8- and
    // 16-bit integers, pcm24 for 24-bit, float for everything else (32-bit integers, float, double,
    // compressed formats).
    SampleFormat NativeFormat() const;

    // Reads up to `frames` frames into `channels` (resized to Channels() buffers of at least
    // `frames` samples). Returns the frames read; 0 at the end.
    int Read(std::vector<std::vector<float>>& channels, int frames);

private:
    // The file is read this many frames at a time, whatever the blocks asked for: one read per
    // small block would cost the system more than the rest of the file's handling.
    static constexpr int kFramesPerRead = 16384;
    // Refills the buffer; false at the end of the file.
    bool ReadAhead();

    std::string mPath;
    std::string mName; // role and path, for messages
    SNDFILE* mFile = nullptr;
    int mChannels = 0;
    int mSampleRate = 0;
    std::int64_t mFrames = 0;
    std::optional<std::int64_t> mAnnouncedFrames;
    int mSubtype = 0;
    bool mIntegerSamples = false;
    std::vector<float> mInterleaved; // read ahead, from mBufferedAt to mBufferedFrames
    std::vector<int> mIntegers;
    int mBufferedAt = 0;
    int mBufferedFrames = 0;
};

} // namespace dyx
