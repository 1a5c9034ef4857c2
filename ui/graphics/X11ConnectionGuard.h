#pragma once

#include <atomic>

typedef struct _XDisplay Display;

namespace dyx
{

// Keeps Xlib from ending the process over one of our own connections. Xlib's error handlers are
// global to the process, which may be a host with connections of its own: while any guard lives,
// handlers are installed that take errors and a lost connection on a guarded display quietly
// (recording them here) and pass everything about other displays on to the handlers that were
// there before. A lost connection does not exit (the display's I/O-error exit handler returns);
// from then on the owner must not touch the display except to close it. The handlers go back to
// the previous ones when the last guard ends, unless someone installed others meanwhile.
class X11ConnectionGuard
{
public:
    explicit X11ConnectionGuard(Display* display);
    ~X11ConnectionGuard();
    X11ConnectionGuard(const X11ConnectionGuard&) = delete;
    X11ConnectionGuard& operator=(const X11ConnectionGuard&) = delete;

    // The X server went away (an I/O error): the display must not be used again.
    bool ConnectionLost() const { return mConnectionLost.load(); }
    // A request named a window or drawable that no longer exists (the host destroyed its window).
    bool WindowLost() const { return mWindowLost.load(); }
    bool Failed() const { return ConnectionLost() || WindowLost(); }
    // Forgets a WindowLost, for requests that may fail by design (probing whether a window exists).
    void ClearWindowLost() { mWindowLost.store(false); }

    // Called from the process's handlers.
    void OnConnectionLost() { mConnectionLost.store(true); }
    void OnError(unsigned char errorCode);

private:
    std::atomic<bool> mConnectionLost{false};
    std::atomic<bool> mWindowLost{false};
};

} // namespace dyx
