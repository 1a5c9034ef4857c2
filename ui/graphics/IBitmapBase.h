#pragma once

#include "ui/graphics/IBitmap.h"
#include "ui/graphics/IBlend.h"
#include "ui/graphics/IRECT.h"

namespace dyx
{

class IControl;
class IGraphics;

// The frame (1-based) a strip of `frames` frames shows for normalised value v: the nearest of the
// evenly spaced frames, trunc(v * (frames - 1) + 0.5) + 1, limited to the strip; 1 for a single frame.
int FrameForValue(double v, int frames);

// What every bitmap control shares: its image, the blend it draws with, and the control it belongs to.
class IBitmapBase
{
public:
    IBitmapBase(const IBitmap& bitmap, const IBlend& blend = IBlend()) : mBitmap(bitmap), mBlend(blend) {}

    const IBitmap& GetBitmap() const { return mBitmap; }
    // The frame that the control's value selects, centred in its rectangle.
    void DrawBitmapFrame(IGraphics& g, const IRECT& bounds, double value) const;
    // Fetches the image again by its name, frame count and stacking, for the current screen scale.
    void RescaleBitmap(IGraphics& g);
    // A rectangle at (x, y) the size of one frame (empty for the empty bitmap).
    static IRECT FrameRectAt(float x, float y, const IBitmap& bitmap);

protected:
    IBitmap mBitmap;
    IBlend mBlend;
};

} // namespace dyx
