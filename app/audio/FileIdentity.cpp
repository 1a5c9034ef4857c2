#include "app/audio/FileIdentity.h"

#include <filesystem>
#include <sys/stat.h>

namespace dyx
{

namespace fs = std::filesystem;

namespace
{

bool Exists(const std::string& path, FileIdentity& identity)
{
    struct stat entry
    {
    };
    if (::stat(path.c_str(), &entry) != 0)
        return false;
    identity = {static_cast<std::uint64_t>(entry.st_dev), static_cast<std::uint64_t>(entry.st_ino), {}};
    return true;
}

} // namespace

FileIdentity FileIdentities::Of(const std::string& path)
{
    FileIdentity identity;
    if (Exists(path, identity))
        return identity;
    const fs::path given(path);
    const fs::path parent = given.has_parent_path() ? given.parent_path() : fs::path(".");
    identity = FolderOf(parent.string());
    identity.name += (identity.name.empty() ? "" : "/") + given.filename().string();
    return identity;
}

FileIdentity FileIdentities::FolderOf(const std::string& folder)
{
    if (const auto known = mFolders.find(folder); known != mFolders.end())
        return known->second;
    FileIdentity identity;
    if (!Exists(folder, identity))
    {
        // "b/.." where b does not exist names no folder for the system, yet the folder it spells
        // may well exist; and a folder to be made is named by its resolved path.
        std::error_code error;
        const std::string resolved = fs::weakly_canonical(fs::absolute(folder, error), error).string();
        if (!Exists(resolved, identity))
            identity = {0, 0, resolved};
    }
    mFolders.emplace(folder, identity);
    return identity;
}

} // namespace dyx
