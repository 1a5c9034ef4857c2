/*
 * Sizes the control to one frame of its bitmap, lets its value choose the frame drawn, and reloads
 * the bitmap on rescaling.
 */
#include "ui/graphics/IBitmapControl.h"

#include "ui/graphics/IGraphics.h"

namespace dyx
{

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, const IBlend& blend)
    : IControl(FrameRectAt(x, y, bitmap), paramIdx), IBitmapBase(bitmap, blend)
{
}

void IBitmapControl::Draw(IGraphics& g)
{
    DrawBitmapFrame(g, mRECT, GetValue());
}

void IBitmapControl::OnRescale()
{
    if (mGraphics)
        RescaleBitmap(*mGraphics);
}

} // namespace dyx
