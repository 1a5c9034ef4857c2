/*
 * Starts Xvfb as a child process, learns its display number through a pipe and opens an Xlib
 * connection to it. The constructor reports trouble through the error text and a null connection
 * instead of throwing, so callers check Running() first. DISPLAY belongs to the whole process, so
 * it changes for everything the test starts afterwards. Kill() and the destructor share the
 * connection and process fields, whose reset values mark what is already gone.
 */
#include "tests/support/XvfbServer.h"

#include "tests/support/Polling.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace dyx::test
{

namespace
{

pid_t Spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions)
{
    // The pointers refer to the strings in args, which outlive the spawn call; the list must end
    // with a null.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

} // namespace

XvfbServer::XvfbServer(int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
    {
        mError = "no pipe";
        return;
    }
    // Xvfb writes the display number it chose to this descriptor once it accepts connections.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only the writing end, under the same descriptor number, which is why that
    // number can be passed as an argument.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    mPid =
        Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
               std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp", "-noreset"},
              &actions);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy left open, the pipe would never report its end if Xvfb exited without
    // writing.
    close(fds[1]);
    if (mPid < 0)
    {
        close(fds[0]);
        mError = "Xvfb could not be started (is the xvfb package installed?)";
        return;
    }
    std::string number;
    // One character at a time up to the newline (or the pipe's end, when Xvfb gave up).
    PollUntil(
        [&]
        {
            pollfd p{fds[0], POLLIN, 0};
            // Waiting at most 200 ms before each read lets PollUntil check its 20-second limit; a
            // bare read could block for good.
            if (poll(&p, 1, 200) <= 0)
                return false;
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                return true;
            number += c;
            return false;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(0));
    close(fds[0]);
    if (number.empty())
    {
        mError = "Xvfb did not report a display";
        return;
    }
    mName = ":" + number;
    if (const char* previous = std::getenv("DISPLAY"))
    {
        mHadDisplay = true;
        mPreviousDisplay = previous;
    }
    setenv("DISPLAY", mName.c_str(), 1);
    mDisplay = XOpenDisplay(mName.c_str());
    if (!mDisplay)
        mError = "cannot connect to Xvfb on " + mName;
}

XvfbServer::~XvfbServer()
{
    if (mDisplay)
        XCloseDisplay(mDisplay);
    if (mHadDisplay)
        setenv("DISPLAY", mPreviousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (mPid > 0)
    {
        kill(mPid, SIGTERM);
        int status = 0;
        // A signal can interrupt waitpid, which then returns -1, so it is called again until the
        // child is reaped.
        while (waitpid(mPid, &status, 0) < 0)
        {
        }
    }
}

void XvfbServer::Kill()
{
    if (mDisplay)
        XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    if (mPid > 0)
    {
        kill(mPid, SIGKILL);
        int status = 0;
        while (waitpid(mPid, &status, 0) < 0)
        {
        }
        // Together with the null connection this keeps the destructor from closing or signalling a
        // second time, when the process number might belong to another program.
        mPid = -1;
    }
}

void SendWindowManagerClose(Display* display, unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // XSendEvent only queues the request; without the flush it could sit in the buffer.
    XFlush(display);
}

} // namespace dyx::test
