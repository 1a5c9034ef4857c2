/*
 * Keeps the state of a control with several positions: how many there are, and the end of a press.
 */
#include "ui/graphics/ISwitchControlBase.h"

#include "framework/IParam.h"

namespace dyx
{

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, IActionFunction action,
                                       int numStates)
    : IControl(bounds, paramIdx, std::move(action)), mNumStates(numStates)
{
    mDblAsSingleClick = true;
}

void ISwitchControlBase::OnAttached()
{
    // Without a bound parameter the constructor's count stays; a range of 3 gives 4 positions.
    if (const IParam* param = GetParam())
        mNumStates = static_cast<int>(param->GetRange()) + 1;
}

void ISwitchControlBase::OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/)
{
    mMouseDown = false;
    SetDirty(false);
}

} // namespace dyx
