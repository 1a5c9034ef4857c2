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

// The most sample data a plain WAV file holds: its size fields have 32 bits, and its header
// needs room beside the data.
inline constexpr std::uint64_t kPlainWavDataLimit = 0xFFFFFFFFull - (1u << 16);

// Writes a WAV file block by block. For integer formats, samples are scaled by 2^(bits-1) (the
// reader's inverse, so integer audio passed through is written back bit for bit) and samples
// beyond full scale are clipped (and counted) here, so the result never depends on the library's own overflow
// handling. The file is plain WAV when the expected frames fit in one, RF64 otherwise (and RF64 turns into
// WAV again when the data ends up fitting after all); a plain WAV never grows past its limit.
// A float file's format chunk is the plain float one with its extension size (which every
// reader takes), and its PEAK chunk carries a fixed time stamp, so that the same render gives the
// same bytes.
class AudioWriter
{
public:
    // Throws a Failure naming `displayName` (the file the user asked for, not the temporary one).
    // `expectedFrames` is what the input announces (negative: unknown).
    AudioWriter(const std::string& path, const std::string& displayName, int channels, int sampleRate,
                SampleFormat format, std::int64_t expectedFrames,
                std::uint64_t plainWavDataLimit = kPlainWavDataLimit);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // `channels` holds Channels() pointers of `frames` samples each.
    void Write(const float* const* channels, int frames);
    // Completes the header and reads the file back; throws when it could not be finished or
    // does not hold every frame written.
    void Close();

    int Channels() const { return mChannels; }
    bool IsRf64() const { return mRf64; }
    std::int64_t FramesWritten() const { return mFramesWritten; }
    std::int64_t ClippedSamples() const { return mClipped; }

private:
    // Blocks are gathered up to this many frames per write: a host's blocks are small, and one
    // write each would cost the system more than the rest of the file's handling.
    static constexpr int kFramesPerWrite = 16384;
    void WritePending();

    std::string mPath;
    std::string mDisplayName;
    SNDFILE* mFile = nullptr;
    int mChannels;
    int mSampleRate;
    SampleFormat mFormat;
    std::uint64_t mFrameBytes;
    std::uint64_t mPlainWavDataLimit;
    bool mRf64 = false;
    std::int64_t mFramesWritten = 0; // handed to Write, some of them perhaps not yet written out
    int mPendingFrames = 0;
    std::int64_t mClipped = 0;
    std::vector<float> mInterleaved;
    std::vector<int> mIntegers;
};

// Throws a Failure naming `displayName` unless `path` reads back as audio with exactly these
// channels, rate and frames.
void VerifyAudioFile(const std::string& path, const std::string& displayName, int channels, int sampleRate,
                     std::int64_t frames);

} // namespace dyx
