/*
 * Holds the behaviour shared by all controls: how a value travels in each direction and when a
 * redraw is due. Values from the plug-in enter through SetValueFromDelegate and go no further,
 * while a user's change is stored first and then sent out by SetDirty. Access to parameters and to
 * the other controls runs through mGraphics, so an unattached control keeps its changes to itself
 * and its action function.
 */
#include "ui/graphics/IControl.h"

#include "framework/IParam.h"
#include "ui/graphics/IGraphics.h"

#include <algorithm>

namespace dyx
{

// The target rectangle starts as a copy of the bounds; SetRECT does not move it later.
IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx), mActionFunction(std::move(action))
{
}

const IParam* IControl::GetParam() const
{
    // A control that is not attached yet gets nullptr even when it has a parameter index.
    return (mGraphics && mParamIdx != kNoParameter) ? mGraphics->GetDelegate().GetParam(mParamIdx) : nullptr;
}

void IControl::OnMouseDblClick(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
    // No control here opens a value-entry box (the prompt is disabled), so a double-click changes
    // nothing; it only ends the press that captured the mouse.
    if (mGraphics)
        mGraphics->ReleaseMouseCapture();
}

void IControl::OnMouseOver(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
    mMouseIsOver = true;
}

void IControl::OnMouseOut()
{
    mMouseIsOver = false;
}

void IControl::SetValueFromDelegate(double value)
{
    // The user's hand wins over the host while the control is held.
    if (mGraphics && mGraphics->GetCapturedControl() == this)
        return;
    // An unchanged value causes no redraw, so the same value can be sent repeatedly at little
    // cost.
    if (value != mValue)
    {
        mValue = value;
        mDirty = true;
    }
}

void IControl::SetDirty(bool triggerAction)
{
    // SetValue stores without limits, so the clamp comes before the value is sent: 1.0004 reaches
    // the parameter and the peers as 1.
    mValue = std::clamp(mValue, 0., 1.);
    mDirty = true;
    if (!triggerAction)
        return;
    if (mGraphics && mParamIdx != kNoParameter)
    {
        mGraphics->GetDelegate().SendParameterValueFromUI(mParamIdx, mValue);
        mGraphics->UpdatePeers(this, mParamIdx, mValue);
    }
    // Runs last, after the parameter has been sent, because an action such as
    // ShowBubbleVerticalActionFunc reads its text from the parameter.
    if (mActionFunction)
        mActionFunction(this);
}

void IControl::SetHighlight(bool highlighted, int colorCode)
{
    switch (colorCode)
    {
    case 0:
        mHighlightColor = COLOR_RED;
        break;
    case 1:
        mHighlightColor = COLOR_BLUE;
        break;
    case 2:
        mHighlightColor = COLOR_GREEN;
        break;
    case 3:
        mHighlightColor = COLOR_YELLOW;
        break;
    default:
        break;
    }
    mHighlighted = highlighted;
    mDirty = true;
}

void IControl::DrawHighlight(IGraphics& g)
{
    // For a control whose top-right corner is (100, 20), the dot is centred at (95, 25), leaving 3
    // units to both edges.
    if (mHighlighted)
        g.FillCircle(mHighlightColor, mRECT.R - 5.f, mRECT.T + 5.f, 2.f);
}

void IControl::Hide(bool hide)
{
    mHidden = hide;
    mDirty = true;
}

void ShowBubbleVerticalActionFunc(IControl* caller)
{
    IGraphics* g = caller ? caller->GetUI() : nullptr;
    const IParam* param = caller ? caller->GetParam() : nullptr;
    if (!g || !param)
        return;
    std::string text;
    param->FormatDisplayWithLabel(text);
    const IRECT& r = caller->GetRECT();
    // Anchored at the middle of the top edge; the last rectangle only sets a minimum size of 50 x
    // 20.
    g->ShowBubbleControl(caller, r.MW(), r.T, text, EDirection::Vertical, IRECT(0.f, 0.f, 50.f, 20.f));
}

} // namespace dyx
