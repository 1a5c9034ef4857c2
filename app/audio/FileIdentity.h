#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <string>

namespace dyx
{

// What a path names, found with one look at the disk: a file that exists is its device and inode
// (so links, hard links and other spellings of one file compare equal); a file not yet made is
// its folder's identity and its own name. A folder that cannot be looked at either (it is not yet
// made) is its absolute path with "." and ".." and the links along it resolved.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name; // empty for a file that exists

    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Identities of many paths, each folder looked at once however many files name it: a batch of
// thousands of outputs into one folder costs one look per output.
class FileIdentities
{
public:
    FileIdentity Of(const std::string& path);

private:
    FileIdentity FolderOf(const std::string& folder);

    std::map<std::string, FileIdentity> mFolders;
};

} // namespace dyx
