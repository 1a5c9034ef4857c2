#pragma once

namespace dyx
{

enum class ECursor
{
    Arrow,
    SizeNWSE, // the diagonal resize cursor over the corner handle
};

// What the graphics context asks of the window it is shown in. The default does nothing, which is
// what an editor drawn off screen needs; a real window overrides it.
class PlatformWindow
{
public:
    virtual ~PlatformWindow() = default;

    // Logical coordinates of the editor; the window converts them to its own.
    virtual void HideMouseCursor(bool /*hide*/) {}
    virtual void MoveMouseCursor(float /*x*/, float /*y*/) {}
    virtual void SetMouseCursor(ECursor /*cursor*/) {}
    // Resizes the window to this size in physical pixels.
    virtual void ResizeWindow(int /*width*/, int /*height*/) {}
    // The screen scale the window would have now (dots per inch / 96); 0 when it cannot tell.
    virtual double GetExactScreenScale() const { return 0.; }
};

} // namespace dyx
