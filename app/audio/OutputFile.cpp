#include "app/audio/OutputFile.h"

#include "app/audio/FileIdentity.h"
#include "app/audio/Temporaries.h"

#include "app/console/CommandError.h"
#include "app/console/InterruptWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sys/stat.h>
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

std::size_t LongestName(const fs::path& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// The target's name cut so that the temporary name stays within the folder's limit, never in the
// middle of a UTF-8 sequence.
std::string TempStem(const std::string& name, std::size_t longest)
{
    if (name.size() + kTemporaryNameExtra <= longest)
        return name;
    std::size_t keep = longest > kTemporaryNameExtra ? longest - kTemporaryNameExtra : 0;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    return name.substr(0, keep);
}

// Creates an empty file with a fresh name in `folder` and takes the writer's lock on it (returned
// in `lock`, held until the file is gone or in place); hidden, so that a crash leaves no file a
// user would mistake for a result. Registered as pending before an interruption can see it.
std::string CreateTempIn(const fs::path& folder, const std::string& name, const std::string& path,
                         const std::string& option, int& lock)
{
    RemoveLeftoverTemporariesOnce(folder.string());
    const std::string stem = TempStem(name, LongestName(folder));
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string temp = (folder / TemporaryName(stem, static_cast<unsigned>(random()))).string();
        const auto pending = LockPendingFiles();
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 && LockNewTemporary(fd, temp))
        {
            AddPendingFile(temp);
            lock = fd;
            return temp;
        }
        if (fd >= 0)
        {
            // Another run's clean-up took it between its making and its lock: that run removes it.
            ::close(fd);
            continue;
        }
        if (errno != EEXIST)
            throw Failure(option + " " + path + ": cannot create a file in " + folder.string() + ": " +
                          SystemError());
    }
    throw Failure(option + " " + path + ": cannot find a free temporary name in " + folder.string());
}

void RemoveTemp(const std::string& temp)
{
    const auto lock = LockPendingFiles();
    ::unlink(temp.c_str());
    RemovePendingFile(temp);
}

const char* KindOfSpecialFile(mode_t mode)
{
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

// Closes a descriptor on every path out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mFd; }
    // Closes now; false when the close reported an error (a write that failed late).
    bool Close()
    {
        const int fd = mFd;
        mFd = -1;
        return ::close(fd) == 0;
    }

private:
    int mFd;
};

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

OutputTarget ResolveOutputTarget(const std::string& path, const std::string& option, bool overwrite)
{
    if (path.empty())
        throw UsageError(option + ": the file name is empty");
    if (path == "-")
        return {path, OutputTarget::Kind::kStandardOutput};
    struct stat entry
    {
    };
    if (::lstat(path.c_str(), &entry) != 0)
    {
        if (errno == ENOENT)
            return {path, OutputTarget::Kind::kFile};
        throw Failure(option + " " + path + ": cannot examine: " + SystemError());
    }
    OutputTarget target{path, OutputTarget::Kind::kFile};
    struct stat resolved = entry;
    if (S_ISLNK(entry.st_mode))
    {
        std::error_code error;
        const fs::path linkTo = fs::read_symlink(path, error);
        if (::stat(path.c_str(), &resolved) != 0)
        {
            if (errno == ENOENT)
                throw UsageError(option + " " + path + ": is a symbolic link to " + linkTo.string() +
                                 ", which does not exist; name the file itself or remove the link");
            throw Failure(option + " " + path + ": cannot follow the symbolic link: " + SystemError());
        }
    }
    if (S_ISDIR(resolved.st_mode))
        throw UsageError(option + " " + path + ": is a folder, not a file");
    const bool stream = S_ISCHR(resolved.st_mode) || S_ISFIFO(resolved.st_mode);
    if (!S_ISREG(resolved.st_mode) && !stream)
        throw UsageError(option + " " + path + ": is " + KindOfSpecialFile(resolved.st_mode) +
                         "; outputs go to files, character devices or FIFOs");
    if (!overwrite)
        throw UsageError(option + " " + path + ": exists; add --force to " +
                         (stream ? "write into it" : "overwrite it"));
    if (stream)
    {
        // Opened through the link: /dev/stdout and its kind lead to pipes that have no name.
        target.kind = OutputTarget::Kind::kStream;
        return target;
    }
    if (S_ISLNK(entry.st_mode))
    {
        // The finished file is renamed onto the link's final target, beside which it is written.
        std::error_code error;
        target.path = fs::canonical(path, error).string();
        if (error)
            throw Failure(option + " " + path + ": cannot follow the symbolic link: " + error.message());
    }
    return target;
}

bool WritesToStandardOutput(const std::string& path)
{
    if (path == "-")
        return true;
    struct stat target
    {
    };
    struct stat out
    {
    };
    return ::stat(path.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
           target.st_dev == out.st_dev && target.st_ino == out.st_ino;
}

OutputFile::OutputFile(const std::string& path, const std::string& option, bool overwrite)
    : mPath(path), mOption(option), mTarget(ResolveOutputTarget(path, option, overwrite)),
      mOverwrite(overwrite)
{
    const fs::path target(mTarget.path);
    fs::path folder;
    if (mTarget.kind != OutputTarget::Kind::kFile)
    {
        std::error_code error;
        folder = fs::temp_directory_path(error);
        if (error)
            throw Failure(option + " " + path +
                          ": no temporary folder to prepare the content in: " + error.message());
    }
    else
        folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    mTempPath = CreateTempIn(folder, target.filename().string(), path, option, mLock);
}

OutputFile::~OutputFile()
{
    if (!mCommitted)
        RemoveTemp(mTempPath);
    ReleaseLock();
}

void OutputFile::ReleaseLock()
{
    // Only once the temporary name is gone: never is it there without its lock.
    if (mLock >= 0)
        ::close(mLock);
    mLock = -1;
}

void OutputFile::Commit()
{
    CommitOutputs({this});
}

void OutputFile::ExpectSize(std::uint64_t bytes) const
{
    struct stat written
    {
    };
    if (::stat(mTempPath.c_str(), &written) != 0)
        throw Failure(mOption + " " + mPath + ": the written file is gone: " + SystemError());
    if (static_cast<std::uint64_t>(written.st_size) != bytes)
        throw Failure(mOption + " " + mPath + ": " + std::to_string(written.st_size) + " of " +
                      std::to_string(bytes) + " bytes reached the disk; left as it was");
}

void OutputFile::CopyIntoStream()
{
    const auto fail = [this](const std::string& what)
    { return Failure(mOption + " " + mPath + ": " + what + ": " + SystemError()); };
    Descriptor in(::open(mTempPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        throw fail("cannot read back the finished content");
    // Standard output is written through a copy of its descriptor, wherever it leads (a pipe, a
    // file opened for appending), and stays open for the rest of the tool.
    const bool standardOutput = mTarget.kind == OutputTarget::Kind::kStandardOutput;
    // Opening a FIFO waits for its reader; an interruption meanwhile still ends the tool cleanly.
    Descriptor out(standardOutput ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                  : ::open(mTarget.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (out.Get() < 0)
        throw fail(standardOutput ? "cannot write to standard output" : "cannot open it for writing");
    struct stat opened
    {
    };
    if (!standardOutput &&
        (::fstat(out.Get(), &opened) != 0 || !(S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode))))
        throw Failure(mOption + " " + mPath + ": is no longer a device or FIFO; nothing written");
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fail("cannot read back the finished content");
        if (n == 0)
            break;
        if (!WriteAll(out.Get(), buffer, static_cast<std::size_t>(n)))
            throw fail("cannot write into it");
    }
    if (!out.Close())
        throw fail("cannot write into it");
    RemoveTemp(mTempPath);
    mCommitted = true;
}

void OutputFile::SyncToDisk() const
{
    // Read-only is enough: fsync flushes the file, whoever wrote it.
    Descriptor file(::open(mTempPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0 || ::fsync(file.Get()) != 0)
        throw Failure(mOption + " " + mPath +
                      ": cannot make the finished file reach the disk: " + SystemError());
}

void OutputFile::MoveIntoPlace()
{
    const std::string& destination = mTarget.path;
    if (!mOverwrite)
    {
        // A hard link fails when the name is taken, so nothing that appeared meanwhile is lost.
        if (::link(mTempPath.c_str(), destination.c_str()) == 0)
        {
            ::unlink(mTempPath.c_str());
            RemovePendingFile(mTempPath);
            mCommitted = true;
            return;
        }
        if (errno == EEXIST)
            throw Failure(mOption + " " + mPath + ": appeared while the tool was working; left as it is");
        // File systems without hard links: the check at the start has to do.
    }
    if (std::rename(mTempPath.c_str(), destination.c_str()) != 0)
        throw Failure(mOption + " " + mPath + ": cannot move the finished file into place: " + SystemError());
    RemovePendingFile(mTempPath);
    mCommitted = true;
}

void CommitOutputs(const std::vector<OutputFile*>& files)
{
    std::vector<OutputFile*> moved;
    for (OutputFile* file : files)
    {
        if (!file || file->mCommitted)
            continue;
        if (file->mTarget.kind != OutputTarget::Kind::kFile)
            file->CopyIntoStream();
        else
        {
            // The whole content is on the disk before its final name is: a crash after the move
            // never leaves a partial file under that name.
            file->SyncToDisk();
            moved.push_back(file);
        }
    }
    {
        const auto lock = LockPendingFiles();
        for (OutputFile* file : moved)
            file->MoveIntoPlace();
    }
    // And the new names themselves reach the disk, once per folder.
    std::vector<std::string> folders;
    for (const OutputFile* file : moved)
    {
        const fs::path target(file->mTarget.path);
        const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders)
    {
        // The files are in place already: a folder that cannot be synced (some file systems
        // refuse) leaves its names to the system's own timing rather than failing the command.
        Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Get() >= 0)
            ::fsync(directory.Get());
    }
}

void CreateOutputFolder(const std::string& folder, const std::string& option)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder))
        throw Failure(option + " " + folder + ": cannot create the folder" +
                      (error ? ": " + error.message() : std::string()));
}

void RefuseClashingPaths(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs)
{
    // Each path is looked at once and found by lookup, so that a batch of thousands checks in
    // proportion to its files.
    FileIdentities identities;
    std::map<FileIdentity, const NamedPath*> inputOf, outputOf;
    for (const NamedPath& input : inputs)
        // "-" reads standard input, which no output can be.
        if (!input.second.empty() && input.second != "-")
            inputOf.emplace(identities.Of(input.second), &input);
    for (const NamedPath& output : outputs)
    {
        const auto& [outName, outPath] = output;
        if (outPath.empty())
            continue;
        // "-" writes standard output: no input's file, though two outputs cannot both take it.
        const FileIdentity identity = outPath == "-" ? FileIdentity{0, 0, "-"} : identities.Of(outPath);
        if (const auto input = inputOf.find(identity); input != inputOf.end() && outPath != "-")
            throw UsageError(outName + " " + outPath + ": is the " + input->second->first +
                             " file; refusing to overwrite it");
        if (const auto other = outputOf.find(identity); other != outputOf.end())
            throw UsageError(outName + " " + outPath + ": is also the " + other->second->first +
                             " file; give each output its own name");
        outputOf.emplace(identity, &output);
    }
}

std::vector<unsigned char> ReadSmallFile(const std::string& path, const std::string& option,
                                         std::size_t maxBytes)
{
    if (path.empty())
        throw UsageError(option + ": the file name is empty");
    std::error_code error;
    if (fs::is_directory(path, error))
        throw Failure(option + " " + path + ": is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure(option + " " + path + ": cannot open: " + SystemError());
    std::vector<unsigned char> bytes;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > maxBytes)
            throw Failure(option + " " + path + ": larger than " + std::to_string(maxBytes) +
                          " bytes; not a file this tool reads");
    }
    if (in.bad())
        throw Failure(option + " " + path + ": read error");
    return bytes;
}

} // namespace dyx
