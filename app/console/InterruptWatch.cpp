#include "app/console/InterruptWatch.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dyx
{

namespace
{

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

// Where SIGHUP, SIGINT and SIGTERM go instead of ending the tool; -1 for nowhere.
std::atomic<int> gRedirectFd{-1};

bool Redirectable(int signal)
{
    return signal == SIGHUP || signal == SIGINT || signal == SIGTERM;
}

struct PendingFiles
{
    std::mutex mutex;
    std::vector<std::string> paths;
};

// Never destroyed: the watching thread may still need it while the process exits.
PendingFiles& Pending()
{
    static PendingFiles* const pending = new PendingFiles;
    return *pending;
}

const char* SignalName(int signal)
{
    switch (signal)
    {
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGTERM:
        return "SIGTERM";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "a signal";
    }
}

[[noreturn]] void EndBy(int signal)
{
    // The lock is taken for good: no file moves into place once the decision to end is made.
    Pending().mutex.lock();
    bool removed = false;
    for (const std::string& path : Pending().paths)
        removed = (::unlink(path.c_str()) == 0) || removed;
    if (removed)
    {
        std::string message = "dyx: interrupted by ";
        message += SignalName(signal);
        message += "; the unfinished outputs were removed and no existing file was replaced\n";
        // stderr may be closed; there is nothing left to tell then.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message.data(), message.size());
    }
    if (signal == SIGQUIT)
        ::_exit(128 + SIGQUIT);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

void StartInterruptWatch()
{
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals)
        sigaddset(&set, signal);
    // Threads inherit the mask, so every thread started from here on leaves these to the watcher.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    Pending();
    std::thread(
        [set]
        {
            for (;;)
            {
                int signal = 0;
                if (sigwait(&set, &signal) != 0)
                    continue;
                const int fd = gRedirectFd.load();
                if (fd >= 0 && Redirectable(signal))
                {
                    const unsigned char byte = static_cast<unsigned char>(signal);
                    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
                    continue;
                }
                EndBy(signal);
            }
        })
        .detach();
}

void RedirectInterrupts(int fd)
{
    gRedirectFd.store(fd);
}

std::unique_lock<std::mutex> LockPendingFiles()
{
    return std::unique_lock<std::mutex>(Pending().mutex);
}

void AddPendingFile(const std::string& path)
{
    Pending().paths.push_back(path);
}

void RemovePendingFile(const std::string& path)
{
    auto& paths = Pending().paths;
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

} // namespace dyx
