/*
 * Starts the built dyx with fork and execve, sends its stdout and stderr to two files beside the
 * working folder, and turns the wait status into a ToolEnd. RunTool is the blocking form: it
 * builds a ToolProcess, waits and copies the result. Running and Wait both collect the child
 * through Reap, which sets mDone, so a child is reaped once and later calls answer from mEnd. The
 * destructor kills a child still running and deletes the captures, so a caller takes the output
 * from Wait before that.
 */
#include "tests/support/ToolRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dyx::test
{

namespace fs = std::filesystem;

std::string ToolPath()
{
    const std::string path = std::string(DYX_TEST_BINARY_DIR) + "/app/dyx";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& workingFolder)
{
    ToolRun run;
    if (ToolPath().empty())
        return run;
    ToolProcess process(args, workingFolder);
    ToolEnd end = process.Wait();
    if (end.exited)
        run.status = end.status;
    run.out = std::move(end.out);
    run.err = std::move(end.err);
    return run;
}

ToolProcess::ToolProcess(const std::vector<std::string>& args, const std::string& workingFolder,
                         const ToolSetting& setting)
{
    const std::string tool = ToolPath();
    if (tool.empty())
        return;
    // The captures live beside the working folder, so that they never show among its files.
    mOutPath = workingFolder + ".stdout";
    mErrPath = workingFolder + ".stderr";
    mCaptured = !setting.closedOutputs;

    // Everything the child needs is prepared here: between fork and exec only plain system calls.
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argPointers;
    for (std::string& arg : argv)
        argPointers.push_back(arg.data());
    argPointers.push_back(nullptr);
    std::vector<std::string> env;
    // An inherited TMPDIR is dropped when the setting brings its own; otherwise the child would
    // get two entries of that name. rfind with position 0 is a test for the prefix.
    for (char** e = environ; *e; ++e)
        if (setting.tmpdir.empty() || std::string(*e).rfind("TMPDIR=", 0) != 0)
            env.emplace_back(*e);
    if (!setting.tmpdir.empty())
        env.push_back("TMPDIR=" + setting.tmpdir);
    std::vector<char*> envPointers;
    for (std::string& entry : env)
        envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);

    int out = -1, err = -1;
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    if (setting.closedOutputs)
    {
        // With no reader left, a write fails with EPIPE or raises SIGPIPE. Close-on-exec applies
        // to these descriptors, not to the copies dup2 makes at 0, 1 and 2.
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
            return;
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        out = outPipe[1];
        err = errPipe[1];
    }
    else
    {
        out = ::open(mOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        err = ::open(mErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const rlim_t limit =
        setting.fileSizeLimit >= 0 ? static_cast<rlim_t>(setting.fileSizeLimit) : RLIM_INFINITY;
    const bool limited = setting.fileSizeLimit >= 0;

    mPid = ::fork();
    if (mPid == 0)
    {
        // A failed setup ends the child with 127, which Reap records as an ordinary exit with that
        // status.
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(workingFolder.c_str()) != 0)
            ::_exit(127);
        // A blocked signal mask and ignored signals survive execve, so both are reset here for the
        // tool to meet these signals in their default state.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            ::signal(signal, SIG_DFL);
        if (limited)
        {
            const struct rlimit size = {limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                ::_exit(127);
        }
        ::execve(tool.c_str(), argPointers.data(), envPointers.data());
        ::_exit(127);
    }
    ::close(in);
    ::close(out);
    ::close(err);
}

ToolProcess::~ToolProcess()
{
    if (Running())
    {
        ::kill(mPid, SIGKILL);
        Wait();
    }
    if (mCaptured)
    {
        std::error_code error;
        fs::remove(mOutPath, error);
        fs::remove(mErrPath, error);
    }
}

// Reads the captures at the moment the child is collected, so mEnd holds no text before that.
void ToolProcess::Reap(int status)
{
    mDone = true;
    mEnd.exited = WIFEXITED(status);
    mEnd.status = mEnd.exited ? WEXITSTATUS(status) : -1;
    mEnd.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (mCaptured)
    {
        mEnd.out = ReadWholeFile(mOutPath);
        mEnd.err = ReadWholeFile(mErrPath);
    }
}

bool ToolProcess::Running()
{
    if (mPid <= 0 || mDone)
        return false;
    int status = 0;
    if (::waitpid(mPid, &status, WNOHANG) == mPid)
        Reap(status);
    return !mDone;
}

void ToolProcess::Signal(int signal)
{
    // Running may reap the child first, in which case nothing is sent: a collected pid can belong
    // to another process.
    if (Running())
        ::kill(mPid, signal);
}

ToolEnd ToolProcess::Wait()
{
    if (mPid > 0 && !mDone)
    {
        int status = 0;
        pid_t got = 0;
        // Retries when a signal interrupts the wait. On another failure mDone is set and mEnd
        // keeps its defaults, exited false and status -1.
        do
            got = ::waitpid(mPid, &status, 0);
        while (got < 0 && errno == EINTR);
        if (got == mPid)
            Reap(status);
        else
            mDone = true;
    }
    return mEnd;
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the X's in place; when it fails mPath stays empty, which keeps the
    // destructor from removing anything.
    std::string pattern = (fs::temp_directory_path() / "dyx-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        mPath = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    if (!mPath.empty())
        fs::remove_all(mPath, error);
}

std::vector<std::string> TempFolder::Names(const std::string& subfolder) const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(subfolder.empty() ? mPath : mPath + "/" + subfolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace dyx::test
