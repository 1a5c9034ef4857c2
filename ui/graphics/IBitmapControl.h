#pragma once

#include "ui/graphics/IBitmapBase.h"
#include "ui/graphics/IControl.h"

namespace dyx
{

// A picture whose frame follows its value: the background (one frame) and the meter's needle. It does
// nothing with the mouse.
class IBitmapControl : public IControl, public IBitmapBase
{
public:
    IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter,
                   const IBlend& blend = IBlend());

    void Draw(IGraphics& g) override;
    void OnRescale() override;
};

} // namespace dyx
