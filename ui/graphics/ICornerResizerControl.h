#pragma once

#include "ui/graphics/IControl.h"
#include "ui/graphics/IGraphics.h"

namespace dyx
{

// The handle in the bottom-right corner that rescales the editor: a right triangle filled in
// `color`, or in the mouse-over or drag colour while the pointer is over it or a resize runs.
// Dragging scales by the smaller of the two axes' ratios to the press point; a double-click returns
// the editor to its default size and scale.
class ICornerResizerControl : public IControl
{
public:
    ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                          const IColor& mouseOverColor, const IColor& dragColor,
                          EUIResizerMode mode = EUIResizerMode::Scale, bool layoutOnResize = false);
    // The handle scales (the one mode there is) and never asks for a new layout, whatever it is given.

    void Draw(IGraphics& g) override;
    // Only the triangle below the diagonal from bottom left to top right takes presses.
    bool IsHit(float x, float y) const override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    // Moves the handle to the corner of the editor's current size, at its current draw scale.
    void OnRescale() override;

    bool IsResizing() const { return mResizing; }
    IRECT GetDirtyArea() const { return mRECT; }
    const IColor& GetCurrentColor() const;

private:
    float mSize;
    IColor mColor;
    IColor mMouseOverColor;
    IColor mDragColor;
    bool mResizing = false;
    float mPressX = 0.f;
    float mPressY = 0.f;
};

} // namespace dyx
