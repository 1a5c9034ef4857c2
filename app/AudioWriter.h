#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace dyx
{

// The sample formats the tool writes, all as WAV. Float keeps the plug-in's 32-bit output bit for
// bit; the integer formats clip at full scale.
enum class SampleFormat
{
    kFloat,
    kPcm16,
    kPcm24,
};

// "float", "pcm16" or "pcm24"; nothing for any other text.
std::optional<SampleFormat> ParseSampleFormat(const std::string& text);
const char* SampleFormatName(SampleFormat format);

// Writes a WAV file block by block. For integer formats, samples beyond full scale are clipped
// (and counted) here, so the result never depends on the library's own overflow handling.
class AudioWriter
{
public:
    // Throws a Failure naming `displayName` (the file the user asked for, not the temporary one).
    AudioWriter(const std::string& path, const std::string& displayName, int channels, int sampleRate,
                SampleFormat format);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // `channels` holds Channels() pointers of `frames` samples each.
    void Write(const float* const* channels, int frames);
    // Completes the header; throws when the file could not be finished.
    void Close();

    int Channels() const { return mChannels; }
    std::int64_t FramesWritten() const { return mFramesWritten; }
    std::int64_t ClippedSamples() const { return mClipped; }

private:
    std::string mDisplayName;
    SNDFILE* mFile = nullptr;
    int mChannels;
    SampleFormat mFormat;
    std::int64_t mFramesWritten = 0;
    std::int64_t mClipped = 0;
    std::vector<float> mInterleaved;
};

} // namespace dyx
