/*
 * Gives an output a temporary file beside its target and swaps it in on Commit. The constructor
 * checks the target and creates the temporary file, the caller fills TempPath(), and Commit moves
 * it to the final name; an object destroyed without a commit deletes its temporary file. Two
 * helpers stand apart from this: one compares paths by the file they name, the other loads a whole
 * file up to a byte limit.
 */
#include "app/OutputFile.h"

#include "app/CommandError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace dyx
{

namespace fs = std::filesystem;

namespace
{

std::string SystemError()
{
    return std::strerror(errno);
}

// Creates an empty file with a fresh name beside `path`; hidden, so that a crash leaves no file a
// user would mistake for a result.
std::string CreateTempBeside(const std::string& path, const std::string& option)
{
    const fs::path target(path);
    // The target's own folder is used because link and rename work only within one file system. A
    // bare name such as "out.wav" has no parent path, so "." takes its place.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        std::string name = ".";
        name += target.filename().string();
        name += ".dyx-";
        name += suffix;
        name += ".tmp";
        const fs::path temp = folder / name;
        // O_EXCL makes the call fail when the name is taken, so an existing file is never opened
        // by accident. The mode 0666 is narrowed by the umask, which gives the result the user's
        // usual permissions.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            ::close(fd);
            return temp.string();
        }
        // Only a taken name is worth another attempt; for other errors a new suffix would not
        // help.
        if (errno != EEXIST)
            throw Failure(option + " " + path + ": cannot create a file in " + folder.string() + ": " +
                          SystemError());
    }
    throw Failure(option + " " + path + ": cannot find a free temporary name in " + folder.string());
}

// Two existing paths are compared by file identity, so hard and symbolic links to one file count
// as the same. When either is missing only the resolved names can be compared, which still matches
// "a.wav" with "./a.wav".
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    return fs::weakly_canonical(fs::absolute(a), error) == fs::weakly_canonical(fs::absolute(b), error);
}

} // namespace

OutputFile::OutputFile(const std::string& path, const std::string& option, bool overwrite)
    : mPath(path), mOption(option), mOverwrite(overwrite)
{
    if (path.empty())
        throw UsageError(option + ": the file name is empty");
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status))
        throw UsageError(option + " " + path + ": is a folder, not a file");
    if (fs::exists(status) && !overwrite)
        throw UsageError(option + " " + path + ": exists; add --force to overwrite it");
    mTempPath = CreateTempBeside(path, option);
}

OutputFile::~OutputFile()
{
    if (!mCommitted)
        ::unlink(mTempPath.c_str());
}

void OutputFile::Commit()
{
    if (mCommitted)
        return;
    if (!mOverwrite)
    {
        // A hard link fails when the name is taken, so nothing that appeared meanwhile is lost.
        if (::link(mTempPath.c_str(), mPath.c_str()) == 0)
        {
            ::unlink(mTempPath.c_str());
            mCommitted = true;
            return;
        }
        if (errno == EEXIST)
            throw Failure(mOption + " " + mPath + ": appeared while the tool was working; left as it is");
        // File systems without hard links: the check at the start has to do.
    }
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // finished one.
    if (std::rename(mTempPath.c_str(), mPath.c_str()) != 0)
        throw Failure(mOption + " " + mPath + ": cannot move the finished file into place: " + SystemError());
    mCommitted = true;
}

void RefuseClashingPaths(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs)
{
    for (std::size_t o = 0; o < outputs.size(); ++o)
    {
        const auto& [outName, outPath] = outputs[o];
        if (outPath.empty())
            continue;
        for (const auto& [inName, inPath] : inputs)
            if (!inPath.empty() && SameFile(outPath, inPath))
                throw UsageError(outName + " " + outPath + ": is the " + inName +
                                 " file; refusing to overwrite it");
        // Looks only at earlier outputs, so a pair is compared once and an output never meets
        // itself.
        for (std::size_t other = 0; other < o; ++other)
            if (!outputs[other].second.empty() && SameFile(outPath, outputs[other].second))
                throw UsageError(outName + " " + outPath + ": is also the " + outputs[other].first +
                                 " file; give each output its own name");
    }
}

std::vector<unsigned char> ReadSmallFile(const std::string& path, const std::string& option,
                                         std::size_t maxBytes)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        throw Failure(option + " " + path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure(option + " " + path + ": cannot open: " + SystemError());
    std::vector<unsigned char> bytes;
    char buffer[4096];
    // The last piece is usually shorter than the buffer, which makes read() report failure;
    // gcount() saves it. A file of 5000 bytes arrives as 4096, then 904, then 0, which ends the
    // loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        // Tested after each piece, so at most maxBytes + 4096 bytes are held, however long the
        // file is.
        if (bytes.size() > maxBytes)
            throw Failure(option + " " + path + ": larger than " + std::to_string(maxBytes) +
                          " bytes; not a file this tool reads");
    }
    if (in.bad())
        throw Failure(option + " " + path + ": read error");
    return bytes;
}

} // namespace dyx
