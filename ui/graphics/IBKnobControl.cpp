/*
 * Passes the knob's value to the shared filmstrip drawing, and reloads the strip after a scale
 * change if a graphics context is attached.
 */
#include "ui/graphics/IBKnobControl.h"

namespace dyx
{

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
    : IKnobControlBase(FrameRectAt(x, y, bitmap), paramIdx, direction, gearing), IBitmapBase(bitmap)
{
}

void IBKnobControl::Draw(IGraphics& g)
{
    DrawBitmapFrame(g, mRECT, GetValue());
}

void IBKnobControl::OnRescale()
{
    if (mGraphics)
        RescaleBitmap(*mGraphics);
}

} // namespace dyx
