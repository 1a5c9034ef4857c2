#pragma once

#include "ui/graphics/IControl.h"
#include "ui/graphics/IGraphics.h"

namespace dyx
{

// A control turned by dragging and by the wheel. One full sweep takes `gearing` times the target
// rectangle's height (or width) of mouse travel, ten times as much while Ctrl or Shift is held.
class IKnobControlBase : public IControl
{
public:
    static constexpr double kFineGearingFactor = 10.;
    static constexpr double kWheelStep = 0.01;
    static constexpr double kFineWheelStep = 0.001;

    IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction = EDirection::Vertical,
                     double gearing = 4.);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, int notches) override;

    double GetGearing() const { return mGearing; }
    EDirection GetDirection() const { return mDirection; }
    bool IsMouseDown() const { return mMouseDown; }

protected:
    // A stepped parameter's value lands on its nearest step; others pass unchanged.
    double SnapToParamStep(double value) const;

    bool mHideCursorOnDrag = true;
    EDirection mDirection;
    double mGearing;
    bool mMouseDown = false;
    // Accumulates unsnapped, so that a stepped knob moves once the travel passes a step's boundary.
    double mMouseDragValue = 0.;
};

} // namespace dyx
