#pragma once

#include "ui/graphics/EditorWindow.h"

#include <memory>

typedef struct _XDisplay Display;
union _XEvent;

namespace dyx
{

class X11ConnectionGuard;

// The editor's window on X11: a child window inside the window the host lends, on its own connection
// to the X server, drawn by copying the editor's image with Cairo. Presses, releases, motion, the
// wheel (buttons 4 and 5, one notch each), double-clicks within the system's interval, entering and
// leaving reach the graphics context in logical units; a held pointer is warped back to the press.
// The screen scale is the X resource Xft.dpi / 96 (1.0 where it is not set), unless a fixed scale was
// given; the resources are read again whenever the X server reports that they changed, so every tick
// sees the current value without a round trip to the server. Its class is "dyx"/"DYX", so that the
// editor can be found among the host's windows; its size hints hold it at the editor's size (the
// corner handle resizes the editor), for hosts and window managers that size windows from them.
class X11EditorWindow final : public EditorWindow
{
public:
    // The double-click interval where the X resources name none (multiClickTime).
    static constexpr int kDefaultDoubleClickMs = 400;

    // nullptr when the display cannot be opened or the parent is not a window. `fixedScreenScale` > 0
    // replaces the Xft.dpi resource.
    static std::unique_ptr<X11EditorWindow> Open(unsigned long parent, double fixedScreenScale);
    // A window of its own on the screen (see MakeTopLevel); nullptr when there is no display.
    static std::unique_ptr<X11EditorWindow> OpenTopLevel(const char* title, double fixedScreenScale);
    ~X11EditorWindow() override;
    X11EditorWindow(const X11EditorWindow&) = delete;
    X11EditorWindow& operator=(const X11EditorWindow&) = delete;

    unsigned long WindowID() const { return mWindow; }
    int DoubleClickMs() const { return mDoubleClickMs; }
    // Shows the window inside its parent.
    void Map() override;
    // True once the window can no longer be shown: the X server went away, or the window went with
    // its parent. Nothing is sent to the server any more then; the owner should close the editor.
    bool Failed() const;
    // True once the window manager's close button of a top-level window was pressed.
    bool CloseRequested() const { return mCloseRequested; }
    // Logical units per physical pixel follow the editor's scales.
    void SetGraphics(IGraphics* graphics) override { mGraphics = graphics; }

    // PlatformWindow
    void HideMouseCursor(bool hide) override;
    void MoveMouseCursor(float x, float y) override;
    void SetMouseCursor(ECursor cursor) override;
    void ResizeWindow(int width, int height) override;
    double GetExactScreenScale() const override;

    // EditorWindow
    void SetImage(cairo_surface_t* image) override { mImage = image; }
    void Present(int x, int y, int width, int height) override;
    void ProcessEvents(IGraphics& graphics) override;
    int EventFd() const override;

private:
    X11EditorWindow(Display* display, std::unique_ptr<X11ConnectionGuard> guard, unsigned long parent,
                    double fixedScreenScale);
    // Requests still mean something: the window exists and the connection lives.
    bool Usable() const;
    double PixelsPerUnit() const;
    // A position in the window's pixels, in the editor's units.
    float Logical(int pixels) const;
    void MakeTopLevel(const char* title);
    void SetSizeHints();
    void HandleEvent(IGraphics& graphics, const _XEvent& event);
    // A press of the wheel, or of the left or right button, told apart from a double click.
    void HandleButtonPress(IGraphics& graphics, const _XEvent& event);
    // A drag while a button is held, a hover otherwise.
    void HandleMotion(IGraphics& graphics, const _XEvent& event);
    void ShowCursor();
    double ReadResourceScale() const;

    Display* mDisplay;
    std::unique_ptr<X11ConnectionGuard> mGuard;
    unsigned long mWindow = 0;
    double mFixedScreenScale;
    // Xft.dpi / 96 as last read, and whether the resources changed since.
    mutable double mResourceScale = 1.;
    mutable bool mResourcesChanged = true;
    int mDoubleClickMs = kDefaultDoubleClickMs;
    IGraphics* mGraphics = nullptr;
    cairo_surface_t* mImage = nullptr;
    cairo_surface_t* mWindowSurface = nullptr;
    int mWidth = 1;
    int mHeight = 1;
    bool mCloseRequested = false;
    bool mWindowGone = false; // destroyed with its parent
    unsigned long mDeleteWindowAtom = 0;

    unsigned long mArrowCursor = 0;
    unsigned long mResizeCursor = 0;
    unsigned long mBlankCursor = 0;
    ECursor mCursor = ECursor::Arrow;
    bool mCursorHidden = false;

    // The pointer as last seen, in physical pixels, for motion deltas.
    int mLastX = 0;
    int mLastY = 0;
    // The last left press, to tell a double-click.
    unsigned long mLastPressTime = 0;
    int mLastPressX = 0;
    int mLastPressY = 0;
    bool mLastPressWasDouble = false;
    bool mHavePress = false;
};

} // namespace dyx
