#pragma once

#include <cstddef>
#include <string>

namespace dyx
{

// The tool's temporary files: ".NAME.dyx-PID-XXXXXXXX.tmp" beside the output NAME (or in the
// system's temporary folder for a device, a FIFO or standard output), PID being the process that
// writes it. The writer holds an exclusive lock (flock) on the file for as long as the file is
// there, so a lock that can be taken proves its writer gone, whatever became of its process
// number; the system releases the lock of a process killed outright.

// What the temporary name adds to the output's name, at most.
inline constexpr std::size_t kTemporaryNameExtra = 26;

// A fresh temporary name for `stem` (the output's name, cut to fit) from `random`.
std::string TemporaryName(const std::string& stem, unsigned random);

// True for a name TemporaryName makes, and for no other.
bool IsTemporaryName(const std::string& name);

// Takes the writer's lock on `fd`, the file just created as `path`; false when another process
// holds it or the path no longer names the file (another run's clean-up removed it meanwhile):
// the caller then tries another name. True without a lock where the file system has none.
bool LockNewTemporary(int fd, const std::string& path);

// Removes the temporaries that runs no longer alive left in `folder` (a run killed outright, a
// crash, a power cut): only files of ours by name, owned by this user, whose lock can be taken.
// A live run's files are locked and stay; so does everything else. Returns how many went.
std::size_t RemoveLeftoverTemporaries(const std::string& folder);

// RemoveLeftoverTemporaries, the first time this process writes into `folder`.
void RemoveLeftoverTemporariesOnce(const std::string& folder);

} // namespace dyx
