#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace dyx::test
{

// Runs the built `dyx` as a user would, in a folder of its own, and keeps what it printed.
struct ToolRun
{
    int status = -1; // exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The tool of this build tree, or an empty string when the tree was built without it.
std::string ToolPath();

ToolRun RunTool(const std::vector<std::string>& args, const std::string& workingFolder);

// How a started tool is set up beyond its arguments.
struct ToolSetting
{
    // stdout and stderr become pipes whose reading ends are already closed: every write fails.
    bool closedOutputs = false;
    std::string tmpdir;           // TMPDIR for the tool; empty: inherited
    long long fileSizeLimit = -1; // RLIMIT_FSIZE in bytes (with SIGXFSZ at its default); -1: none
};

// How a started tool ended.
struct ToolEnd
{
    bool exited = false;
    int status = -1; // when exited
    int signal = 0;  // when ended by a signal
    std::string out;
    std::string err;
};

// A tool started in the background, for tests that act while it runs (signals, FIFOs).
class ToolProcess
{
public:
    ToolProcess(const std::vector<std::string>& args, const std::string& workingFolder,
                const ToolSetting& setting = {});
    // Kills and reaps a tool still running.
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool Started() const { return mPid > 0; }
    pid_t Pid() const { return mPid; }
    // False once it has ended (reaping it).
    bool Running();
    void Signal(int signal);
    ToolEnd Wait();

private:
    void Reap(int status);

    pid_t mPid = -1;
    std::string mOutPath;
    std::string mErrPath;
    bool mCaptured = false;
    bool mDone = false;
    ToolEnd mEnd;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    // The names in the folder (or in a folder inside it), sorted (hidden files included).
    std::vector<std::string> Names(const std::string& subfolder = "") const;

private:
    std::string mPath;
};

} // namespace dyx::test
