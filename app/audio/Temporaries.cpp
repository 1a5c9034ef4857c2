#include "app/audio/Temporaries.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dyx
{

namespace
{

constexpr char kMark[] = ".dyx-";
constexpr char kEnd[] = ".tmp";
constexpr std::size_t kRandomDigits = 8;

bool AllOf(const std::string& text, std::size_t from, std::size_t to, int (*accepts)(int))
{
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (!accepts(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

int IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

int IsLowerHexDigit(int c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f');
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `name` in `folder`, opened as `fd`, when the lock on it can be taken; true when it went.
bool RemoveIfUnlocked(int folder, const char* name, int fd)
{
    struct stat opened
    {
    };
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid())
        return false;
    // Held by a live writer (or by a file system that cannot lock, which proves nothing).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    // Still the file that was opened, not one that took its name meanwhile.
    struct stat named
    {
    };
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(opened, named))
        return false;
    return ::unlinkat(folder, name, 0) == 0;
}

// Removes `name` in `folder` when its writer is provably gone; true when it went.
bool RemoveIfAbandoned(int folder, const char* name)
{
    // Nothing but a file of ours is even opened: opening a device or a FIFO can act on it.
    struct stat entry
    {
    };
    if (::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode) ||
        entry.st_uid != ::geteuid())
        return false;
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock, if taken, is held until the name is gone.
    const bool removed = RemoveIfUnlocked(folder, name, fd);
    ::close(fd);
    return removed;
}

} // namespace

std::string TemporaryName(const std::string& stem, unsigned random)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%ld-%08x", static_cast<long>(::getpid()), random);
    return "." + stem + kMark + suffix + kEnd;
}

bool IsTemporaryName(const std::string& name)
{
    // "." STEM ".dyx-" DIGITS "-" 8 HEX DIGITS ".tmp", read from the end.
    const std::size_t endLength = sizeof kEnd - 1;
    const std::size_t markLength = sizeof kMark - 1;
    if (name.size() < 1 + markLength + 1 + 1 + kRandomDigits + endLength || name[0] != '.' ||
        name.compare(name.size() - endLength, endLength, kEnd) != 0)
        return false;
    const std::size_t randomAt = name.size() - endLength - kRandomDigits;
    if (!AllOf(name, randomAt, randomAt + kRandomDigits, IsLowerHexDigit) || name[randomAt - 1] != '-')
        return false;
    const std::size_t mark = name.rfind(kMark, randomAt - 1);
    return mark != std::string::npos && mark >= 1 && AllOf(name, mark + markLength, randomAt - 1, IsDigit);
}

bool LockNewTemporary(int fd, const std::string& path)
{
    // A file system that cannot lock lets no one else take a lock there either, so a clean-up
    // never removes the file: it is written without one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    struct stat opened
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

std::size_t RemoveLeftoverTemporaries(const std::string& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
    if (!listing)
        return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing.get()))
        if (IsTemporaryName(entry->d_name) && RemoveIfAbandoned(::dirfd(listing.get()), entry->d_name))
            ++removed;
    return removed;
}

void RemoveLeftoverTemporariesOnce(const std::string& folder)
{
    static std::mutex guard;
    static std::set<std::string> swept;
    // Held through the sweep: this process's own files in the folder are made only after it.
    const std::lock_guard lock(guard);
    if (swept.insert(folder).second)
        RemoveLeftoverTemporaries(folder);
}

} // namespace dyx
