#include "ui/graphics/IBSwitchControl.h"

#include "ui/graphics/IGraphics.h"

namespace dyx
{

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
    : ISwitchControlBase(FrameRectAt(x, y, bitmap), paramIdx), IBitmapBase(bitmap)
{
}

void IBSwitchControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
    const int frames = mBitmap.N();
    double value = GetValue() + (frames > 1 ? 1. / (frames - 1) : 1.);
    // A little headroom keeps the last position reachable despite rounding in 1 / (N - 1) sums.
    if (value > 1.001)
        value = 0.;
    SetValue(value);
    mMouseDown = true;
    SetDirty(true);
}

void IBSwitchControl::Draw(IGraphics& g)
{
    DrawBitmapFrame(g, mRECT, GetValue());
}

void IBSwitchControl::OnRescale()
{
    if (mGraphics)
        RescaleBitmap(*mGraphics);
}

} // namespace dyx
