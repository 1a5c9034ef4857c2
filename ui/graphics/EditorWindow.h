#pragma once

#include "ui/graphics/PlatformWindow.h"
#include "ui/graphics/ScreenScale.h"

#include <algorithm>
#include <cmath>

typedef struct _cairo_surface cairo_surface_t;

namespace dyx
{

class IGraphics;

// The window an open editor is shown in, as its view drives it: besides what the graphics context asks
// of it, the window shows the editor's finished image and feeds the graphics context its input.
// Physical pixels throughout. The default has no window at all: an editor drawn only into its image,
// whose screen scale is whatever it is told.
// A window opens at the whole-number part of its screen scale; the first display tick takes the
// exact one.
inline double OpeningScreenScale(double exact)
{
    exact = LimitScreenScale(exact);
    return exact > 0. ? std::max(1., std::trunc(exact)) : 1.;
}

class EditorWindow : public PlatformWindow
{
public:
    explicit EditorWindow(double screenScale = 1.) : mScreenScale(screenScale) {}

    double GetExactScreenScale() const override { return mScreenScale; }

    // The image the editor draws into (not owned; the window's physical size), which the window
    // shows; the area given is what changed since the last call.
    virtual void SetImage(cairo_surface_t* /*image*/) {}
    virtual void Present(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}
    // The graphics context the window's input goes to (nullptr: none any more).
    virtual void SetGraphics(IGraphics* /*graphics*/) {}
    // Shows the window once the editor is ready to be seen.
    virtual void Map() {}
    // Hands the window's waiting input to `graphics`, on the user-interface thread.
    virtual void ProcessEvents(IGraphics& /*graphics*/) {}
    // The descriptor to wait on for input; -1 when there is none.
    virtual int EventFd() const { return -1; }

private:
    double mScreenScale;
};

} // namespace dyx
