#include "ui/graphics/ICornerResizerControl.h"

#include "framework/DrawScale.h"

#include <algorithm>

namespace dyx
{

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColor, const IColor& dragColor,
                                             EUIResizerMode /*mode*/, bool /*layoutOnResize*/)
    : IControl(IRECT(graphicsBounds.R - size + 1.f, graphicsBounds.B - size + 1.f, graphicsBounds.R - 1.f,
                     graphicsBounds.B - 1.f)),
      mSize(size), mColor(color), mMouseOverColor(mouseOverColor), mDragColor(dragColor)
{
}

const IColor& ICornerResizerControl::GetCurrentColor() const
{
    if (mResizing)
        return mDragColor;
    return mMouseIsOver ? mMouseOverColor : mColor;
}

void ICornerResizerControl::Draw(IGraphics& g)
{
    g.FillTriangle(GetCurrentColor(), mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B);
}

bool ICornerResizerControl::IsHit(float x, float y) const
{
    if (mRECT.Empty() || x < mRECT.L || x > mRECT.R || y < mRECT.T || y > mRECT.B)
        return false;
    // On or below the diagonal from (L, B) to (R, T).
    return (x - mRECT.L) * mRECT.H() >= (mRECT.B - y) * mRECT.W();
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
    if (mod.R && !mod.L)
        return;
    mResizing = true;
    mPressX = x;
    mPressY = y;
    mDirty = true;
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float /*dx*/, float /*dy*/,
                                        const IMouseMod& /*mod*/)
{
    if (!mResizing || !mGraphics || !(mPressX > 0.f) || !(mPressY > 0.f))
        return;
    const float s = mGraphics->GetDrawScale();
    const float scale = std::clamp(std::min(s * x / mPressX, s * y / mPressY),
                                   static_cast<float>(kMinDrawScale), static_cast<float>(kMaxDrawScale));
    mGraphics->Resize(mGraphics->Width(), mGraphics->Height(), scale);
}

void ICornerResizerControl::OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
    if (!mResizing)
        return;
    mResizing = false;
    mDirty = true;
    if (mGraphics)
        mGraphics->RescaleControls();
}

void ICornerResizerControl::OnMouseDblClick(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
    if (!mGraphics)
        return;
    mGraphics->ResizeToDefault();
    mGraphics->RescaleControls();
    mGraphics->ReleaseMouseCapture();
}

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod)
{
    if (!mMouseIsOver)
        mDirty = true;
    IControl::OnMouseOver(x, y, mod);
    if (mGraphics)
        mGraphics->SetMouseCursor(ECursor::SizeNWSE);
}

void ICornerResizerControl::OnMouseOut()
{
    if (mMouseIsOver)
        mDirty = true;
    IControl::OnMouseOut();
    if (mGraphics)
        mGraphics->SetMouseCursor(ECursor::Arrow);
}

void ICornerResizerControl::OnRescale()
{
    if (!mGraphics)
        return;
    const float w = static_cast<float>(mGraphics->Width());
    const float h = static_cast<float>(mGraphics->Height());
    const float side = mSize / mGraphics->GetDrawScale();
    mRECT = {w - side, h - side, w, h};
    mTargetRECT = mRECT;
    mDirty = true;
}

} // namespace dyx
