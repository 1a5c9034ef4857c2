/*
 * Turns mouse drags and wheel notches into a normalised value from 0 to 1. A press copies the
 * current value into a running drag value, each drag adds its travel there, and a snapped copy
 * goes to SetValue. The wheel bypasses the running value and starts from the current one.
 */
#include "ui/graphics/IKnobControlBase.h"

#include "framework/IParam.h"

#include <algorithm>

namespace dyx
{

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
    : IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing)
{
}

double IKnobControlBase::SnapToParamStep(double value) const
{
    const IParam* param = GetParam();
    if (param && param->IsStepped() && param->GetStep() > 0.)
        return param->NormaliseValue(param->RealFromNormalised(value));
    return value;
}

void IKnobControlBase::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& mod)
{
    mMouseDown = true;
    mMouseDragValue = GetValue();
    if (mHideCursorOnDrag && mGraphics)
        mGraphics->HideMouseCursor(true, !mod.touch);
}

void IKnobControlBase::OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
    if (mHideCursorOnDrag && mGraphics)
        mGraphics->HideMouseCursor(false);
    mMouseDown = false;
    SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float /*x*/, float /*y*/, float dx, float dy, const IMouseMod& mod)
{
    const double gearing = (mod.C || mod.S) ? mGearing * kFineGearingFactor : mGearing;
    const IRECT& r = mTargetRECT;
    // A rectangle without width or height would make the divisions below divide by zero.
    if (r.Empty())
        return;
    // T - B is negative, so moving up raises the value: 40 units up on a height of 100 with
    // gearing 4 gives -40 / -100 / 4 = +0.1.
    if (mDirection == EDirection::Vertical)
        mMouseDragValue += static_cast<double>(dy) / static_cast<double>(r.T - r.B) / gearing;
    else
        mMouseDragValue += static_cast<double>(dx) / static_cast<double>(r.R - r.L) / gearing;
    // Travel past an end is not stored, so turning back takes effect at once.
    mMouseDragValue = std::clamp(mMouseDragValue, 0., 1.);
    SetValue(SnapToParamStep(mMouseDragValue));
    SetDirty(true);
}

void IKnobControlBase::OnMouseWheel(float /*x*/, float /*y*/, const IMouseMod& mod, int notches)
{
    const IParam* param = GetParam();
    if (param && param->IsStepped() && param->GetStep() > 0.)
    {
        if (notches != 0)
        {
            // One step per event, however many notches it carries.
            const double step = notches > 0 ? param->GetStep() : -param->GetStep();
            SetValue(param->NormaliseValue(param->RealFromNormalised(GetValue()) + step));
        }
    }
    else
    {
        const double step = (mod.C || mod.S) ? kFineWheelStep : kWheelStep;
        SetValue(GetValue() + step * notches);
    }
    SetDirty(true);
}

} // namespace dyx
