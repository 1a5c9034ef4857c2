#pragma once

#include "ui/graphics/IBitmapBase.h"
#include "ui/graphics/IKnobControlBase.h"

namespace dyx
{

// A knob drawn from a filmstrip: the frame follows the normalised value.
class IBKnobControl : public IKnobControlBase, public IBitmapBase
{
public:
    IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx,
                  EDirection direction = EDirection::Vertical, double gearing = 4.);

    void Draw(IGraphics& g) override;
    void OnRescale() override;
};

} // namespace dyx
