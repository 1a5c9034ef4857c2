#pragma once

#include <string>
#include <vector>

namespace dyx
{

// A file the tool produces, written under a temporary name in the same folder and moved into place
// only by Commit(): a failed or interrupted command leaves no half-written file and never damages
// the file that was there before.
class OutputFile
{
public:
    // Refuses (usage error) a path that is a folder, or that exists while `overwrite` is false;
    // creates the temporary file at once so that an unwritable folder is reported before any work.
    // `option` names the file in messages ("OUT", "--meter" ...).
    OutputFile(const std::string& path, const std::string& option, bool overwrite);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& Path() const { return mPath; }
    // Where the content goes until Commit().
    const std::string& TempPath() const { return mTempPath; }

    // Moves the finished file into place. Without `overwrite` it never replaces a file that
    // appeared meanwhile.
    void Commit();

private:
    std::string mPath;
    std::string mOption;
    std::string mTempPath;
    bool mOverwrite;
    bool mCommitted = false;
};

// Refuses (usage error) any output that names the same file as an input or as another output.
// Each entry is (option or argument name, path); empty paths are skipped.
using NamedPath = std::pair<std::string, std::string>;
void RefuseClashingPaths(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs);

// Reads a whole small file; throws a Failure naming `option` when it cannot, or when the file is
// larger than `maxBytes`.
std::vector<unsigned char> ReadSmallFile(const std::string& path, const std::string& option,
                                         std::size_t maxBytes);

} // namespace dyx
