#pragma once

#include "ui/graphics/IBitmapBase.h"
#include "ui/graphics/ISwitchControlBase.h"

namespace dyx
{

// A switch drawn from a filmstrip: each press moves to the next frame, and past the last back to the
// first.
class IBSwitchControl : public ISwitchControlBase, public IBitmapBase
{
public:
    IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void Draw(IGraphics& g) override;
    void OnRescale() override;
};

} // namespace dyx
