#pragma once

#include <mutex>
#include <string>

namespace dyx
{

// Ends the tool cleanly on SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE from outside: every
// temporary file still pending is removed, nothing is moved into place afterwards, and the process
// ends by the same signal (SIGQUIT with exit status 131 instead, so that no core file is left).
//
// Call first thing in main, before any thread exists: the signals are blocked in every thread and
// one thread waits for them, so the work stays interruptible even in a blocking call (a FIFO
// waiting for its reader) and no handler runs in the middle of anything. A write to a closed
// stdout or stderr raises a SIGPIPE aimed at the writing thread only; blocked there, it leaves
// the write failing with EPIPE instead of killing the tool half-way. SIGXFSZ is ignored as well,
// so that a file-size limit shows as a write error.
void StartInterruptWatch();

// While `fd` >= 0, SIGHUP, SIGINT and SIGTERM no longer end the tool: each is written to `fd` as one
// byte (its number), and the command ends itself in good order (a window that saves its state
// first). -1 restores the default. Other signals end the tool as before.
void RedirectInterrupts(int fd);

// Files the tool has created and not yet moved into place. Hold the lock while creating one until
// it is registered, and while moving finished files into place: an interruption waits for the
// lock, so it never falls between two moves and never finds a file it does not know about.
std::unique_lock<std::mutex> LockPendingFiles();
void AddPendingFile(const std::string& path);    // with the lock held
void RemovePendingFile(const std::string& path); // with the lock held; deletes nothing

} // namespace dyx
