#pragma once

#include <sys/types.h>

#include <string>

typedef struct _XDisplay Display;

namespace dyx::test
{

// An X server of the test's own: Xvfb on a display number it picks itself (so that parallel runs
// never meet), stopped and reaped when the object goes. While it exists DISPLAY names it, for the
// programs the test starts.
class XvfbServer
{
public:
    XvfbServer(int width = 1280, int height = 1024);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // False when Xvfb could not be started (not installed); the reason is in Error().
    bool Running() const { return mDisplay != nullptr; }
    const std::string& Error() const { return mError; }
    const std::string& Name() const { return mName; }
    // The test's own connection to the server.
    Display* Connection() const { return mDisplay; }
    // Ends the server abruptly (SIGKILL), as a crash would, after closing the test's own connection
    // (which Xlib's default handler would otherwise answer by ending the test). Connection() is
    // null afterwards.
    void Kill();

private:
    pid_t mPid = -1;
    std::string mName;
    std::string mPreviousDisplay;
    bool mHadDisplay = false;
    Display* mDisplay = nullptr;
    std::string mError;
};

// What a window manager's close button sends: WM_DELETE_WINDOW to `window`, flushed.
void SendWindowManagerClose(Display* display, unsigned long window);

} // namespace dyx::test
