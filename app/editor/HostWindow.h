#pragma once

#include <memory>
#include <string>

typedef struct _XDisplay Display;

namespace dyx
{

class X11ConnectionGuard;

// The top-level window `dyx editor` lends the editor's view, as a host's plug-in window: its own
// connection to the X server, a title, a size that only the view's resize requests change, and
// the user's ways of closing it (the window manager's close, Ctrl+Q).
class HostWindow
{
public:
    // A Failure when there is no X display to open.
    HostWindow(const std::string& title, int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    unsigned long WindowID() const { return mWindow; }
    int EventFd() const;
    void Map();
    // The view asked for this size in pixels; the user cannot drag the window to another.
    void Resize(int width, int height);
    // Handles the events waiting; true once the user asked to close the window (or it is gone, or
    // the X server went away).
    bool ProcessEvents();
    // The X server went away: nothing is sent to it any more.
    bool ConnectionLost() const;

private:
    void FixSize(int width, int height);

    Display* mDisplay = nullptr;
    std::unique_ptr<X11ConnectionGuard> mGuard;
    unsigned long mWindow = 0;
    unsigned long mDeleteAtom = 0;
    bool mClosed = false;
};

} // namespace dyx
