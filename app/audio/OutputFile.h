#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dyx
{

// Where an output's content ends up. A symbolic link is followed: its target is written (and the
// link stays a link). A character device or a FIFO is written into, never replaced; anything
// else that is not a file (a folder, a block device, a socket, a link to nothing) is refused.
struct OutputTarget
{
    enum class Kind
    {
        kFile,           // a regular file, or a new one
        kStream,         // a character device or a FIFO: the finished content is copied into it
        kStandardOutput, // "-": the finished content is copied to the tool's standard output
    };
    std::string path; // the name given, or a link's resolved target
    Kind kind = Kind::kFile;
};

// Checks `path` as an output without creating anything: a usage error for a refused target, or
// for an existing one while `overwrite` is false. `option` names the file in messages.
// "-" names standard output and needs no `overwrite`.
OutputTarget ResolveOutputTarget(const std::string& path, const std::string& option, bool overwrite);

// Creates the folder `folder` and those above it where missing; throws a Failure naming `option`
// when it is not a folder afterwards.
void CreateOutputFolder(const std::string& folder, const std::string& option);

// True when `path` is "-" or names the file, pipe or device the tool's standard output already
// goes to (/dev/stdout, or the file stdout was redirected into): messages then belong on stderr.
bool WritesToStandardOutput(const std::string& path);

// A file the tool produces, written under a temporary name and moved into place only by
// Commit(): a failed or interrupted command leaves no half-written file and never damages
// the file that was there before. The temporary file lies beside the target (so that the move is a
// rename within one folder), or in the system's temporary folder for a device, a FIFO or standard
// output. Those get the finished content only after it was read back, so a pipe never receives
// half a file, and a WAV header always holds its true sizes (a pipe cannot be rewound to fix it).
// The first temporary a run makes in a folder removes the ones that dead runs left there
// (Temporaries.h).
class OutputFile
{
public:
    // Refuses (usage error) what ResolveOutputTarget refuses; creates the temporary file at once
    // so that an unwritable folder is reported before any work. `option` names the file in
    // messages ("OUT", "--meter" ...).
    OutputFile(const std::string& path, const std::string& option, bool overwrite);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Path() const { return mPath; }
    const std::string& Option() const { return mOption; }
    // Where the content goes until Commit().
    const std::string& TempPath() const { return mTempPath; }

    // Moves the finished file into place. Without `overwrite` it never replaces a file that
    // appeared meanwhile.
    void Commit();

    // Throws a Failure when the temporary file does not hold exactly `bytes` bytes.
    void ExpectSize(std::uint64_t bytes) const;

private:
    friend void CommitOutputs(const std::vector<OutputFile*>& files);
    void CopyIntoStream();
    void SyncToDisk() const;
    void MoveIntoPlace();
    void ReleaseLock();

    std::string mPath;
    std::string mOption;
    OutputTarget mTarget;
    std::string mTempPath;
    bool mOverwrite;
    bool mCommitted = false;
    int mLock = -1; // the temporary's lock (Temporaries.h), held while the temporary name exists
};

// Puts finished outputs in place together (null entries are skipped): devices and FIFOs are
// written first and every file is synced to the disk, then every file is moved into place without
// an interruption in between, then the folders that got new names are synced. A crash leaves each
// name either as it was or with the whole new content, never a part of it.
void CommitOutputs(const std::vector<OutputFile*>& files);

// Refuses (usage error) any output that names the same file as an input or as another output.
// Each entry is (option or argument name, path); empty paths are skipped.
using NamedPath = std::pair<std::string, std::string>;
void RefuseClashingPaths(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs);

// Reads a whole small file; throws a Failure naming `option` when it cannot, or when the file is
// larger than `maxBytes`.
std::vector<unsigned char> ReadSmallFile(const std::string& path, const std::string& option,
                                         std::size_t maxBytes);

} // namespace dyx
