#pragma once

#include "framework/aax/AAXResult.h"
#include "framework/aax/AAXViewSize.h"

#include <cstdint>

namespace dyx
{

// What the host lends the effect's view: the native window to open it in, and the host's side of the
// view's requests. Lives as long as the view it was given to.
class AAXViewContainer
{
public:
    virtual ~AAXViewContainer() = default;

    // The host's window for the view: an X11 window ID, or 0 when the view has no window of its own
    // (drawn off screen).
    virtual std::uintptr_t GetNativeParent() const = 0;
    // The view asks for a new size in pixels; the host resizes its window to it.
    virtual AAXResult SetViewSize(const AAXViewSize& size) = 0;
    // A press on a parameter's control is offered to the host first (its own shortcuts on
    // parameters); true when the host took it.
    virtual bool HandleParameterMouseDown(const char* /*id*/, int /*modifiers*/) { return false; }
};

} // namespace dyx
