#pragma once

#include "tests/support/Polling.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace dyx::test
{

// What a program printed and how it ended.
struct ProgramRun
{
    int status = -1; // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A file's whole content; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The program's path on PATH (or the name itself when it holds a slash and is executable); empty
// when there is none.
std::string FindProgram(const std::string& name);

// Runs a program to its end with stdin from /dev/null, in workingFolder, with the given
// "NAME=value" entries added to (or replacing those of) this process's environment.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingFolder, const std::vector<std::string>& environment = {});

// A program running beside a test in a process group of its own, its stdin a pipe the test writes
// to and its stdout and stderr one file. Whatever happens in the test, the destructor ends the
// whole group and reaps it, so that nothing is left running.
class BackgroundProgram
{
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& logPath, const std::vector<std::string>& environment = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool Started() const { return mPid > 0; }
    // True while the program has not exited.
    bool Running();
    // Sends text to its stdin; false once the pipe is closed.
    bool Write(const std::string& text);
    void CloseInput();
    // Everything it printed so far.
    std::string Output() const;
    // Polls the output until `ready` accepts it, the program exits or the time is up; true when
    // `ready` accepted it.
    template <typename Predicate> bool WaitFor(Predicate ready, std::chrono::milliseconds timeout);
    // Closes its stdin, waits up to `grace` for the program to exit by itself, then ends its group
    // (SIGTERM, then SIGKILL) and reaps it. Returns its exit status, or -1 when it was killed.
    int Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

private:
    bool Exited() const;

    pid_t mPid = -1;
    int mInput = -1;
    std::string mLogPath;
    int mExitStatus = -1;
    bool mReaped = false;
};

template <typename Predicate>
bool BackgroundProgram::WaitFor(Predicate ready, std::chrono::milliseconds timeout)
{
    PollUntil([&] { return ready(Output()) || !Running(); }, timeout, std::chrono::milliseconds(50));
    return ready(Output());
}

} // namespace dyx::test
