#pragma once

#include "ui/graphics/IControl.h"

namespace dyx
{

// A control with a few positions that a press steps through. A double-click counts as a second
// press.
class ISwitchControlBase : public IControl
{
public:
    ISwitchControlBase(const IRECT& bounds, int paramIdx, IActionFunction action = nullptr,
                       int numStates = 2);

    // The number of positions follows the bound parameter: maximum - minimum + 1.
    void OnAttached() override;
    // The value changed on the press; the release only ends it.
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;

    int GetNumStates() const { return mNumStates; }
    bool IsMouseDown() const { return mMouseDown; }

protected:
    int mNumStates;
    bool mMouseDown = false;
};

} // namespace dyx
