/*
 * Opens a fixed-size X11 window on a connection of its own and reduces the ways it can end to one
 * answer from ProcessEvents. Map must be called before anything shows; after that a caller can
 * wait on EventFd and let ProcessEvents empty the queue. Once the guard reports the connection
 * lost, Map, FixSize and Resize return without sending anything.
 */
#include "app/editor/HostWindow.h"

#include "app/console/CommandError.h"
#include "ui/graphics/ScreenScale.h"
#include "ui/graphics/X11ConnectionGuard.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>

namespace dyx
{

HostWindow::HostWindow(const std::string& title, int width, int height)
{
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay)
        throw Failure("no X display to open the editor on (is DISPLAY set?)");
    // A window another client destroyed (the editor's, when the host window goes first) and an X
    // server that goes away end the session in good order, not the tool in Xlib's handlers.
    mGuard = std::make_unique<X11ConnectionGuard>(mDisplay);
    const int screen = DefaultScreen(mDisplay);
    width = std::clamp(width, 1, kMaxWindowSide);
    height = std::clamp(height, 1, kMaxWindowSide);
    mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(mDisplay, screen),
                                  BlackPixel(mDisplay, screen));
    // StructureNotifyMask is what brings DestroyNotify; the window manager's ClientMessage arrives
    // without a mask.
    XSelectInput(mDisplay, mWindow, KeyPressMask | StructureNotifyMask);
    XStoreName(mDisplay, mWindow, title.c_str());
    // XStoreName sets the older title property, while this one carries the title as UTF-8. The 8
    // is the bits per element, so the length counts bytes.
    XChangeProperty(mDisplay, mWindow, XInternAtom(mDisplay, "_NET_WM_NAME", False),
                    XInternAtom(mDisplay, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XClassHint hint;
    // XClassHint wants writable char pointers, so string literals will not do.
    char name[] = "dyx";
    char className[] = "DYX";
    hint.res_name = name;
    hint.res_class = className;
    XSetClassHint(mDisplay, mWindow, &hint);
    // By announcing WM_DELETE_WINDOW the window gets a message on close; otherwise the window
    // manager may cut the whole connection.
    Atom deleteAtom = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    mDeleteAtom = deleteAtom;
    XSetWMProtocols(mDisplay, mWindow, &deleteAtom, 1);
    FixSize(width, height);
}

HostWindow::~HostWindow()
{
    // mWindow is 0 when the window was already destroyed, and destroying it again would raise an X
    // error.
    if (mWindow && !ConnectionLost())
        XDestroyWindow(mDisplay, mWindow);
    // The guard goes last, so it is still in place while XCloseDisplay talks to the server.
    XCloseDisplay(mDisplay);
    mGuard.reset();
}

bool HostWindow::ConnectionLost() const
{
    return mGuard->ConnectionLost();
}

int HostWindow::EventFd() const
{
    return ConnectionNumber(mDisplay);
}

void HostWindow::Map()
{
    if (ConnectionLost())
        return;
    XMapWindow(mDisplay, mWindow);
    XFlush(mDisplay);
}

void HostWindow::FixSize(int width, int height)
{
    if (ConnectionLost())
        return;
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    // Equal minimum and maximum tell the window manager that the user may not resize.
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(mDisplay, mWindow, hints);
    XFree(hints);
}

void HostWindow::Resize(int width, int height)
{
    // X addresses 16-bit sizes.
    width = std::clamp(width, 1, kMaxWindowSide);
    height = std::clamp(height, 1, kMaxWindowSide);
    if (ConnectionLost())
        return;
    // The hints change first, since the old ones would still pin the window to its former size.
    FixSize(width, height);
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(mDisplay);
}

// Empties the queue without blocking, as XNextEvent runs only after XPending has counted an event.
// The connection is asked about again after XPending because that call reads from the server and
// can itself discover the loss.
bool HostWindow::ProcessEvents()
{
    // Xlib's XNextEvent must never run on a lost connection (its queue stays empty for ever).
    while (!ConnectionLost() && XPending(mDisplay) > 0 && !ConnectionLost())
    {
        XEvent event;
        XNextEvent(mDisplay, &event);
        switch (event.type)
        {
        case ClientMessage:
            if (static_cast<unsigned long>(event.xclient.data.l[0]) == mDeleteAtom)
                mClosed = true;
            break;
        case KeyPress:
        {
            // Index 0 is the key without modifiers, so Ctrl+Shift+Q closes the window too.
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if ((event.xkey.state & ControlMask) && (key == XK_q || key == XK_Q))
                mClosed = true;
            break;
        }
        case DestroyNotify:
            if (event.xdestroywindow.window == mWindow)
            {
                mClosed = true;
                // Clearing the id keeps the destructor from destroying the window twice.
                mWindow = 0;
            }
            break;
        default:
            break;
        }
    }
    return mClosed || ConnectionLost();
}

} // namespace dyx
