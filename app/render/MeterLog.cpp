/*
 * Rows of comma-separated numbers go to a stream opened by the constructor, and write errors are
 * left to collect in the stream until Close checks for them, so a caller must call Close to learn
 * of a failure.
 */
#include "app/render/MeterLog.h"

#include "app/console/CommandError.h"

#include <charconv>
#include <filesystem>

namespace dyx
{

namespace
{

void Put(std::ofstream& out, double v)
{
    char text[32];
    // Without a precision, to_chars gives the shortest text that reads back to the same double,
    // whatever the locale.
    const auto result = std::to_chars(text, text + sizeof text, v);
    out.write(text, result.ptr - text);
}

} // namespace

MeterLog::MeterLog(const std::string& path, const std::string& displayName, int sampleRate)
    : mPath(path), mDisplayName(displayName), mSampleRate(sampleRate),
      mOut(path, std::ios::binary | std::ios::trunc)
{
    if (!mOut)
        throw Failure(displayName + ": cannot write the meter log");
    mOut << kHeader << '\n';
}

void MeterLog::Add(std::int64_t blockStartFrame, double reading, double gainReductionDb)
{
    mOut << blockStartFrame << ',';
    Put(mOut, static_cast<double>(blockStartFrame) / mSampleRate);
    mOut << ',';
    Put(mOut, reading);
    mOut << ',';
    Put(mOut, gainReductionDb);
    mOut << '\n';
}

void MeterLog::Close()
{
    mOut.flush();
    // The position must be taken before closing, since a closed stream reports -1.
    const std::streamoff written = mOut.tellp();
    mOut.close();
    std::error_code error;
    if (mOut.fail() || written < 0 ||
        std::filesystem::file_size(mPath, error) != static_cast<std::uintmax_t>(written) || error)
        throw Failure(mDisplayName + ": write error in the meter log");
}

} // namespace dyx
