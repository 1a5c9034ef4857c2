#pragma once

#include <cstdint>
#include <string>

namespace dyx::test
{

// A named pipe that the test feeds a WAV file through, a part at a time: the tool reading it
// waits for the rest, so that a test can act while the tool is in the middle of a file, without
// timing anything. The test holds the pipe open for reading and writing, so that neither side
// waits for the other to open it.
class FifoFeed
{
public:
    explicit FifoFeed(const std::string& path);
    ~FifoFeed();
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;

    bool Opened() const { return mFd >= 0; }
    // Blocks while the pipe is full, until the reader has taken enough.
    bool Write(const std::string& bytes);
    // The end of the file, for the reader.
    void Close();

private:
    int mFd = -1;
};

// A 16-bit PCM WAV file announcing `frames` frames: its header, then `silentFrames` frames of
// silence (the rest of the data is the caller's to send).
std::string Pcm16Wav(int channels, int rate, std::int64_t frames, std::int64_t silentFrames);

} // namespace dyx::test
