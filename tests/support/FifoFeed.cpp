/*
 * Creates a named pipe, pushes bytes through it, and builds the opening of a WAV stream whose
 * header can announce more data than follows.
 */
#include "tests/support/FifoFeed.h"

#include "tests/support/WavFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dyx::test
{

FifoFeed::FifoFeed(const std::string& path)
{
    // mkfifo fails when the path already exists; mFd then stays -1 and Write returns false.
    if (::mkfifo(path.c_str(), 0600) == 0)
        mFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

FifoFeed::~FifoFeed()
{
    Close();
}

bool FifoFeed::Write(const std::string& bytes)
{
    std::size_t done = 0;
    while (mFd >= 0 && done < bytes.size())
    {
        // A write may take only part of the bytes, so `done` advances by what was taken and the
        // loop sends the rest.
        const ssize_t n = ::write(mFd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return mFd >= 0;
}

void FifoFeed::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

std::string Pcm16Wav(int channels, int rate, std::int64_t frames, std::int64_t silentFrames)
{
    // The size fields hold the low 32 bits, as a header of a file too large for them would.
    const std::uint64_t data = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(channels) * 2;
    std::string out = WavHeader(false, channels, rate, 16, static_cast<std::uint32_t>(data));
    // For 2 channels, 100 silent frames append 400 zero bytes.
    out.append(static_cast<std::size_t>(silentFrames * channels * 2), '\0');
    return out;
}

} // namespace dyx::test
