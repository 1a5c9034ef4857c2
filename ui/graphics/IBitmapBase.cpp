/*
 * Chooses, draws and reloads filmstrip frames for the bitmap controls, which pass in their own
 * value and rectangle.
 */
#include "ui/graphics/IBitmapBase.h"

#include "ui/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

int FrameForValue(double v, int frames)
{
    if (frames <= 1)
        return 1;
    // Adding 0.5 before truncating rounds to the nearest frame: v = 0.4 with 5 frames gives 2.1,
    // then 2, so frame 3.
    const double position = std::trunc(v * (frames - 1) + 0.5);
    // Anything beyond the strip (including a NaN from outside) shows an end frame.
    if (!(position >= 0.))
        return 1;
    if (position >= frames - 1)
        return frames;
    return static_cast<int>(position) + 1;
}

void IBitmapBase::DrawBitmapFrame(IGraphics& g, const IRECT& bounds, double value) const
{
    if (mBitmap.IsValid())
        g.DrawBitmap(mBitmap, bounds, FrameForValue(value, mBitmap.N()), mBlend);
}

void IBitmapBase::RescaleBitmap(IGraphics& g)
{
    // The empty handle has no name to load by, so it stays empty.
    if (mBitmap.GetResourceName().empty())
        return;
    mBitmap =
        g.LoadBitmap(mBitmap.GetResourceName().c_str(), mBitmap.N(), mBitmap.GetFramesAreHorizontal(), 0);
}

IRECT IBitmapBase::FrameRectAt(float x, float y, const IBitmap& bitmap)
{
    return {x, y, x + static_cast<float>(bitmap.FW()), y + static_cast<float>(bitmap.FH())};
}

} // namespace dyx
