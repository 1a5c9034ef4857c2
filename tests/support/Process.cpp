/*
 * Starts external programs with posix_spawn, in two ways. RunProgram blocks until the end and
 * collects the output from two temporary files, while BackgroundProgram keeps the process ID, the
 * write end of a stdin pipe and the log's path for as long as the object lives. Both look the
 * program up first and build its arguments and environment the same way. In the background case
 * the process stays unreaped until Stop, and mReaped then keeps its ID from being used again.
 */
#include "tests/support/Process.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dyx::test
{

namespace fs = std::filesystem;

// The stream is binary so that the bytes arrive unchanged; a file that fails to open yields no
// characters.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace
{

// This process's environment with the given entries added or replaced.
std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Names are compared up to the '=', so an extra `PATH=/x` drops the inherited PATH but
        // leaves `PATH_INFO` alone.
        for (const std::string& x : extra)
            replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced)
            entries.push_back(entry);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// The pointers refer into the strings themselves, so the vector must outlive the spawn call and
// stay unmodified until then. The closing nullptr is the end mark that argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        // The last folder has no ':' after it, so the end is capped at the length: `/usr/bin:/bin`
        // gives ends 8 and 13, then start 14 ends the loop. Empty entries are skipped.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingFolder, const std::vector<std::string>& environment)
{
    ProgramRun run;
    const std::string path = FindProgram(program);
    if (path.empty())
        return run;
    // The captures live beside the working folder, so that they never show among its files.
    const std::string outPath = workingFolder + ".stdout";
    const std::string errPath = workingFolder + ".stderr";

    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<std::string> env = Environment(environment);
    std::vector<char*> envPointers = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so relative capture paths are opened before
    // the folder changes.
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0)
    {
        int status = 0;
        // A program ended by a signal fails WIFEXITED and leaves the status at -1, as does a
        // failed spawn.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& logPath, const std::vector<std::string>& environment)
    : mLogPath(logPath)
{
    const std::string path = FindProgram(program);
    int pipeEnds[2];
    // Close-on-exec keeps the child from inheriting the write end. With a copy of it open, the
    // program would never see end of file on its stdin after CloseInput. The dup2 onto 0 below
    // clears the flag for the read end's copy.
    if (path.empty() || ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;

    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argPointers = Pointers(argv);
    std::vector<std::string> env = Environment(environment);
    std::vector<char*> envPointers = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Duplicating descriptor 1 rather than opening the log twice gives both streams one file
    // offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that Stop reaches anything the program starts in turn.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &actions, &attributes, argPointers.data(), envPointers.data()) == 0)
        mPid = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    // The write end is kept only for a started program, so mInput >= 0 implies a valid mPid.
    if (mPid > 0)
        mInput = pipeEnds[1];
    else
        ::close(pipeEnds[1]);
}

BackgroundProgram::~BackgroundProgram()
{
    Stop();
}

bool BackgroundProgram::Exited() const
{
    // WNOWAIT leaves the program a zombie, which keeps its process and group IDs reserved until
    // Stop has ended the rest of the group and reaped it.
    siginfo_t info = {};
    // With WNOHANG, waitid also succeeds when nothing has exited, and si_pid is then still 0. An
    // error counts as exited, so that polling ends.
    return ::waitid(P_PID, static_cast<id_t>(mPid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

bool BackgroundProgram::Running()
{
    // The first two tests keep waitid from being asked about an ID that was never set or is
    // already reaped.
    return mPid > 0 && !mReaped && !Exited();
}

bool BackgroundProgram::Write(const std::string& text)
{
    if (mInput < 0)
        return false;
    // A program that has gone away must not take the test with it (SIGPIPE).
    std::signal(SIGPIPE, SIG_IGN);
    // One write call, without a retry: a partial write returns false although some of the text was
    // sent. The ignored SIGPIPE stays in force for the whole process.
    const ssize_t written = ::write(mInput, text.data(), text.size());
    return written == static_cast<ssize_t>(text.size());
}

void BackgroundProgram::CloseInput()
{
    if (mInput >= 0)
        ::close(mInput);
    mInput = -1;
}

std::string BackgroundProgram::Output() const
{
    return ReadWholeFile(mLogPath);
}

int BackgroundProgram::Stop(std::chrono::milliseconds grace)
{
    // Makes repeated calls harmless: the destructor's Stop after an explicit one returns the
    // stored status and signals nothing.
    if (mPid <= 0 || mReaped)
        return mExitStatus;
    CloseInput();
    const auto exited = [this] { return Exited(); };
    // A grace of 0 still asks once, so a program that has already exited gets no SIGTERM;
    // otherwise it has up to three seconds before SIGKILL.
    if (!PollUntil(exited, grace, std::chrono::milliseconds(20)))
    {
        ::kill(-mPid, SIGTERM);
        PollUntil(exited, std::chrono::seconds(3), std::chrono::milliseconds(20));
    }
    // Whatever the program started in its group goes too.
    ::kill(-mPid, SIGKILL);
    int raw = 0;
    if (::waitpid(mPid, &raw, 0) == mPid)
        mExitStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    mReaped = true;
    return mExitStatus;
}

} // namespace dyx::test
