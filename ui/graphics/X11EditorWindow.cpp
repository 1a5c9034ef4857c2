/*
 * Connects an X11 window to the graphics context in both directions. ProcessEvents drains the
 * connection's queue, and HandleEvent turns pixel positions into logical units and forwards them
 * as mouse calls; Present copies parts of the borrowed image back to the window. Both factories
 * build the window unmapped and 1 x 1 in size, so ResizeWindow and Map have to follow before an
 * editor can be seen. The connection guard is set up before the first request that may fail and
 * outlives the display, and the methods that draw or change the window check Usable first.
 */
#include "ui/graphics/X11EditorWindow.h"

#include "ui/graphics/IGraphics.h"
#include "ui/graphics/ScreenScale.h"
#include "ui/graphics/X11ConnectionGuard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace dyx
{

namespace
{

// How far the pointer may move between the two presses of a double-click, in pixels.
constexpr int kDoubleClickSlop = 4;

// HandleEvent sees just what is selected here, plus client messages, which need no mask, and the
// root window's property changes. StructureNotifyMask is what brings DestroyNotify.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask;

// X reports the state from just before the event, so a press does not yet show its own button
// there; `button` adds it. Callers pass 0 when no left or right button changed.
IMouseMod ModifiersOf(unsigned int state, unsigned int button)
{
    IMouseMod mod;
    mod.L = button == Button1 || (state & Button1Mask);
    mod.R = button == Button3 || (state & Button3Mask);
    mod.S = (state & ShiftMask) != 0;
    mod.C = (state & ControlMask) != 0;
    mod.A = (state & Mod1Mask) != 0;
    return mod;
}

// The value of "Xft.dpi" in the resource text the X server keeps for the screen, or 0.
double DpiFromResources(std::string_view resources)
{
    // The key has to stand at the very start of a line. A line with an unusable value is skipped
    // and the search goes on, so the first usable one wins.
    constexpr std::string_view key = "Xft.dpi:";
    std::size_t at = 0;
    while (at < resources.size())
    {
        std::size_t end = resources.find('\n', at);
        if (end == std::string_view::npos)
            end = resources.size();
        const std::string_view line = resources.substr(at, end - at);
        if (line.substr(0, key.size()) == key)
        {
            // strtod needs a terminated string, which a view into the text is not. It skips
            // leading blanks, so "Xft.dpi:\t144" gives 144; if it reads no number, `parsed` stays
            // at the start.
            const std::string value(line.substr(key.size()));
            char* parsed = nullptr;
            const double dpi = std::strtod(value.c_str(), &parsed);
            if (parsed != value.c_str() && std::isfinite(dpi) && dpi > 0.)
                return dpi;
        }
        at = end + 1;
    }
    return 0.;
}

} // namespace

std::unique_ptr<X11EditorWindow> X11EditorWindow::Open(unsigned long parent, double fixedScreenScale)
{
    if (parent == 0)
        return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    // From here on no error on this connection can end the process; a parent that is not a window
    // is only refused.
    auto guard = std::make_unique<X11ConnectionGuard>(display);
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(display, static_cast<Window>(parent), &attributes);
    // Waits until the server has handled the request, so that any error has reached the guard
    // before Failed is asked.
    XSync(display, False);
    if (!found || guard->Failed())
    {
        XCloseDisplay(display);
        return nullptr; // the guard goes after the display it watches
    }
    return std::unique_ptr<X11EditorWindow>(
        new X11EditorWindow(display, std::move(guard), parent, fixedScreenScale));
}

// Expects a guard already watching the display. The order matters: the Cairo surface and the blank
// cursor's bitmap both need the window to exist.
X11EditorWindow::X11EditorWindow(Display* display, std::unique_ptr<X11ConnectionGuard> guard,
                                 unsigned long parent, double fixedScreenScale)
    : EditorWindow(1.), mDisplay(display), mGuard(std::move(guard)), mFixedScreenScale(fixedScreenScale)
{
    const int screen = DefaultScreen(mDisplay);
    XSetWindowAttributes attributes{};
    attributes.event_mask = kEventMask;
    attributes.background_pixel = BlackPixel(mDisplay, screen);
    mWindow = XCreateWindow(mDisplay, static_cast<Window>(parent), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWEventMask | CWBackPixel, &attributes);
    mWindowSurface =
        cairo_xlib_surface_create(mDisplay, mWindow, DefaultVisual(mDisplay, screen), mWidth, mHeight);

    mArrowCursor = XCreateFontCursor(mDisplay, XC_left_ptr);
    mResizeCursor = XCreateFontCursor(mDisplay, XC_bottom_right_corner);
    const char empty[1] = {0};
    // The single bit is 0 and serves as both shape and mask, so the cursor draws no pixel.
    const Pixmap blank = XCreateBitmapFromData(mDisplay, mWindow, empty, 1, 1);
    XColor black{};
    mBlankCursor = XCreatePixmapCursor(mDisplay, blank, blank, &black, &black, 0, 0);
    // The server keeps what the cursor needs, so the bitmap can go now.
    XFreePixmap(mDisplay, blank);
    XDefineCursor(mDisplay, mWindow, mArrowCursor);
    char resName[] = "dyx";
    char resClass[] = "DYX";
    XClassHint classHint{resName, resClass};
    XSetClassHint(mDisplay, mWindow, &classHint);
    // A changed Xft.dpi arrives as a change of the root window's resource property.
    XSelectInput(mDisplay, DefaultRootWindow(mDisplay), PropertyChangeMask);

    // The user's double-click interval, where the resources name one.
    if (const char* interval = XGetDefault(mDisplay, "dyx", "multiClickTime"))
    {
        // Text that is not a number gives 0 and is refused like a value above 5000; the default of
        // 400 ms then stays.
        const int ms = std::atoi(interval);
        if (ms > 0 && ms <= 5000)
            mDoubleClickMs = ms;
    }
}

X11EditorWindow::~X11EditorWindow()
{
    // The host may have destroyed its window, and ours with it, before it closes the editor, or the
    // X server may be gone: the guard takes the errors that leaves.
    if (mGuard->ConnectionLost())
    {
        // Cairo's X surface waits for ever to flush into a dead connection, and closing the display
        // runs cairo's hook for it: both are left as they are, a small loss once the server is gone.
        return;
    }
    // The surface draws through the window and the display, so it has to go before them. The image
    // is borrowed and is left alone.
    cairo_surface_destroy(mWindowSurface);
    if (!mWindowGone)
        XDestroyWindow(mDisplay, mWindow);
    XFreeCursor(mDisplay, mArrowCursor);
    XFreeCursor(mDisplay, mResizeCursor);
    XFreeCursor(mDisplay, mBlankCursor);
    // Brings in the errors of the requests above while the guard is still there to take them.
    XSync(mDisplay, False);
    XCloseDisplay(mDisplay);
    mGuard.reset();
}

// The root window serves as parent, so the check that Open makes on a lent window is not needed.
std::unique_ptr<X11EditorWindow> X11EditorWindow::OpenTopLevel(const char* title, double fixedScreenScale)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    auto guard = std::make_unique<X11ConnectionGuard>(display);
    const Window root = DefaultRootWindow(display);
    std::unique_ptr<X11EditorWindow> window(
        new X11EditorWindow(display, std::move(guard), root, fixedScreenScale));
    window->MakeTopLevel(title);
    return window;
}

void X11EditorWindow::MakeTopLevel(const char* title)
{
    XStoreName(mDisplay, mWindow, title);
    // Registering this protocol makes the window manager send a message when its close button is
    // pressed, instead of cutting the connection. HandleEvent turns that message into
    // CloseRequested.
    mDeleteWindowAtom = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    Atom protocols[] = {static_cast<Atom>(mDeleteWindowAtom)};
    XSetWMProtocols(mDisplay, mWindow, protocols, 1);
    SetSizeHints();
}

// Equal minimum and maximum sizes tell a window manager that the window is not freely resizable.
// The hints copy mWidth and mHeight, so they must be set again after every change of size.
void X11EditorWindow::SetSizeHints()
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = PSize | PBaseSize | PMinSize | PMaxSize;
    hints->width = hints->base_width = hints->min_width = hints->max_width = mWidth;
    hints->height = hints->base_height = hints->min_height = hints->max_height = mHeight;
    XSetWMNormalHints(mDisplay, mWindow, hints);
    XFree(hints);
}

bool X11EditorWindow::Failed() const
{
    return mWindowGone || mGuard->Failed();
}

// Narrower than Failed: a bad window or drawable error recorded by the guard does not count here.
bool X11EditorWindow::Usable() const
{
    return !mWindowGone && !mGuard->ConnectionLost();
}

void X11EditorWindow::Map()
{
    if (!Usable())
        return;
    XMapWindow(mDisplay, mWindow);
    // Xlib buffers requests; without a flush the window could stay unseen until something else
    // sends them.
    XFlush(mDisplay);
}

// The product of both scales: 1.5 x 2 gives 3, so pixel 300 is unit 100. The fallback of 1 keeps
// Logical from dividing by zero.
double X11EditorWindow::PixelsPerUnit() const
{
    if (!mGraphics)
        return 1.;
    const double k = mGraphics->GetDrawScale() * mGraphics->GetScreenScale();
    return k > 0. ? k : 1.;
}

void X11EditorWindow::ShowCursor()
{
    XDefineCursor(mDisplay, mWindow, mCursor == ECursor::SizeNWSE ? mResizeCursor : mArrowCursor);
}

void X11EditorWindow::HideMouseCursor(bool hide)
{
    // Recorded even when the window is unusable. While it is set, SetMouseCursor just stores the
    // shape, and ShowCursor applies it once the pointer is shown again.
    mCursorHidden = hide;
    if (!Usable())
        return;
    if (hide)
        XDefineCursor(mDisplay, mWindow, mBlankCursor);
    else
        ShowCursor();
    XFlush(mDisplay);
}

void X11EditorWindow::MoveMouseCursor(float x, float y)
{
    // The inverse of Logical, rounded to a whole pixel: 10.5 units at 1.5 pixels each is 15.75, so
    // pixel 16.
    const double k = PixelsPerUnit();
    const int px = static_cast<int>(std::lround(x * k));
    const int py = static_cast<int>(std::lround(y * k));
    if (!Usable())
        return;
    XWarpPointer(mDisplay, None, mWindow, 0, 0, 0, 0, px, py);
    XFlush(mDisplay);
    // The motion the warp causes is no movement of the user's.
    mLastX = px;
    mLastY = py;
}

void X11EditorWindow::SetMouseCursor(ECursor cursor)
{
    mCursor = cursor;
    if (!mCursorHidden && Usable())
        ShowCursor();
}

void X11EditorWindow::ResizeWindow(int width, int height)
{
    width = std::clamp(width, 1, kMaxWindowSide);
    height = std::clamp(height, 1, kMaxWindowSide);
    if ((width == mWidth && height == mHeight) || !Usable())
        return;
    // The new size is stored before SetSizeHints, which reads it.
    mWidth = width;
    mHeight = height;
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    SetSizeHints();
    // Cairo does not notice that an X window was resized; without this call, drawing would stay
    // clipped to the old size.
    cairo_xlib_surface_set_size(mWindowSurface, width, height);
    XFlush(mDisplay);
}

double X11EditorWindow::GetExactScreenScale() const
{
    if (mFixedScreenScale > 0.)
        return mFixedScreenScale;
    // The flag starts out true, so the first call reads the property. Later calls return the
    // stored scale until a PropertyNotify sets the flag again.
    if (mResourcesChanged && !mGuard->ConnectionLost())
    {
        mResourcesChanged = false;
        mResourceScale = ReadResourceScale();
    }
    return mResourceScale;
}

double X11EditorWindow::ReadResourceScale() const
{
    // The resources as the server holds them now (XResourceManagerString keeps the text of the
    // moment the connection opened), so that a changed setting is seen.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    double dpi = 0.;
    // The length counts 32-bit units, so at most 65536 x 4 = 262144 bytes are read.
    if (XGetWindowProperty(mDisplay, DefaultRootWindow(mDisplay), XA_RESOURCE_MANAGER, 0, 1 << 16, False,
                           XA_STRING, &type, &format, &count, &after, &data) == Success &&
        data)
    {
        // Data of another type or format is ignored but still freed. The dpi then stays 0, which
        // gives scale 1; 144 dpi gives 1.5.
        if (type == XA_STRING && format == 8)
            dpi = DpiFromResources(std::string_view(reinterpret_cast<const char*>(data), count));
        XFree(data);
    }
    // A resource of 9600 dpi (or 1) is held to what a display has.
    return dpi > 0. ? LimitScreenScale(dpi / 96.) : 1.;
}

void X11EditorWindow::Present(int x, int y, int width, int height)
{
    // An Expose can arrive before SetImage has supplied an image; there is nothing to copy then.
    if (!mImage || !Usable() || width <= 0 || height <= 0)
        return;
    cairo_t* cr = cairo_create(mWindowSurface);
    // Replaces the window's pixels instead of blending over them, so transparency in the image
    // lets no old content through.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The image lies at the window's origin, so x and y mean the same physical pixel in both.
    cairo_set_source_surface(cr, mImage, 0., 0.);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mWindowSurface);
    XFlush(mDisplay);
}

int X11EditorWindow::EventFd() const
{
    return ConnectionNumber(mDisplay);
}

void X11EditorWindow::ProcessEvents(IGraphics& graphics)
{
    // Stored first, because Logical takes its scales from this context for every event below.
    mGraphics = &graphics;
    // Xlib's XNextEvent must never run on a lost connection (its queue stays empty for ever).
    while (!mGuard->ConnectionLost() && XPending(mDisplay) > 0 && !mGuard->ConnectionLost())
    {
        XEvent event;
        XNextEvent(mDisplay, &event);
        HandleEvent(graphics, event);
    }
}

// Plain scaling without an offset, so it serves for distances as well as positions.
float X11EditorWindow::Logical(int pixels) const
{
    return static_cast<float>(pixels / PixelsPerUnit());
}

void X11EditorWindow::HandleEvent(IGraphics& graphics, const XEvent& event)
{
    switch (event.type)
    {
    case PropertyNotify:
        // Only marks the scale as stale; the property is read on the next GetExactScreenScale.
        if (event.xproperty.atom == XA_RESOURCE_MANAGER)
            mResourcesChanged = true;
        break;
    case DestroyNotify:
        // Gone with the host's window: nothing more is drawn into it.
        if (event.xdestroywindow.window == mWindow)
            mWindowGone = true;
        break;
    case ClientMessage:
        // The atom is 0 in a window lent by a host, so such a window never asks to be closed.
        if (mDeleteWindowAtom != 0 &&
            static_cast<unsigned long>(event.xclient.data.l[0]) == mDeleteWindowAtom)
            mCloseRequested = true;
        break;
    case Expose:
        // The image still holds the picture, so the exposed part is copied without drawing the
        // editor again.
        Present(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        break;
    case ButtonPress:
        HandleButtonPress(graphics, event);
        break;
    case ButtonRelease:
    {
        const XButtonEvent& b = event.xbutton;
        // X sends a release for each wheel notch too; those are dropped here, as the press has
        // already counted.
        if (b.button != Button1 && b.button != Button3)
            break;
        graphics.OnMouseUp(Logical(b.x), Logical(b.y), ModifiersOf(b.state, b.button));
        break;
    }
    case MotionNotify:
        HandleMotion(graphics, event);
        break;
    case EnterNotify:
        // Otherwise the next motion would be measured from where the pointer was before it left.
        mLastX = event.xcrossing.x;
        mLastY = event.xcrossing.y;
        if (!(event.xcrossing.state & (Button1Mask | Button3Mask)))
            graphics.OnMouseOver(Logical(event.xcrossing.x), Logical(event.xcrossing.y),
                                 ModifiersOf(event.xcrossing.state, 0));
        break;
    // NotifyNormal leaves out the crossings that a pointer grab causes when it starts or ends.
    case LeaveNotify:
        // Leaving while a button is held belongs to the press; the window still gets its motion.
        if (event.xcrossing.mode == NotifyNormal && !(event.xcrossing.state & (Button1Mask | Button3Mask)))
            graphics.OnMouseOut();
        break;
    default:
        break;
    }
}

void X11EditorWindow::HandleButtonPress(IGraphics& graphics, const XEvent& event)
{
    const XButtonEvent& b = event.xbutton;
    mLastX = b.x;
    mLastY = b.y;
    if (b.button == Button4 || b.button == Button5)
    {
        graphics.OnMouseWheel(Logical(b.x), Logical(b.y), ModifiersOf(b.state, 0),
                              b.button == Button4 ? 1 : -1);
        return;
    }
    if (b.button != Button1 && b.button != Button3)
        return;
    const IMouseMod mod = ModifiersOf(b.state, b.button);
    // A double-click uses up its press, so with 400 ms, left presses at 1000, 1300, 1500 and 1700
    // count as single, double, single, double.
    const bool isDouble = b.button == Button1 && mHavePress && !mLastPressWasDouble &&
                          b.time - mLastPressTime <= static_cast<unsigned long>(mDoubleClickMs) &&
                          std::abs(b.x - mLastPressX) <= kDoubleClickSlop &&
                          std::abs(b.y - mLastPressY) <= kDoubleClickSlop;
    // A right press leaves this record untouched and so does not break up a double-click of the
    // left button.
    if (b.button == Button1)
    {
        mHavePress = true;
        mLastPressTime = b.time;
        mLastPressX = b.x;
        mLastPressY = b.y;
        mLastPressWasDouble = isDouble;
    }
    if (isDouble)
        graphics.OnMouseDblClick(Logical(b.x), Logical(b.y), mod);
    else
        graphics.OnMouseDown(Logical(b.x), Logical(b.y), mod);
}

void X11EditorWindow::HandleMotion(IGraphics& graphics, const XEvent& event)
{
    const XMotionEvent& m = event.xmotion;
    // Taken in whole pixels before scaling, so rounding errors do not build up over a long drag.
    const int dx = m.x - mLastX;
    const int dy = m.y - mLastY;
    mLastX = m.x;
    mLastY = m.y;
    if (m.state & (Button1Mask | Button3Mask))
    {
        // The motion that MoveMouseCursor causes arrives with no distance, since it stored the
        // target as the last position, and so it produces no drag.
        if (dx != 0 || dy != 0)
            graphics.OnMouseDrag(Logical(m.x), Logical(m.y), Logical(dx), Logical(dy),
                                 ModifiersOf(m.state, 0));
    }
    else
    {
        graphics.OnMouseOver(Logical(m.x), Logical(m.y), ModifiersOf(m.state, 0));
    }
}

} // namespace dyx
