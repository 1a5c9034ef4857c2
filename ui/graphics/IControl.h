#pragma once

#include "ui/graphics/IBlend.h"
#include "ui/graphics/IColor.h"
#include "ui/graphics/IMouseMod.h"
#include "ui/graphics/IRECT.h"

#include <functional>

namespace dyx
{

class IGraphics;
class IControl;
class IParam;

// Called after every change the user makes on a control.
using IActionFunction = std::function<void(IControl*)>;

inline constexpr int kNoParameter = -1;

// A rectangle of the editor with one normalised value, optionally bound to a parameter: it draws
// itself and reacts to the mouse. The graphics context owns it, routes the mouse to it and draws it.
class IControl
{
public:
    IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
    virtual ~IControl() = default;
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // Drawing and the mouse, in logical units.
    virtual void Draw(IGraphics& g) = 0;
    virtual void OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
    virtual void OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
    virtual void OnMouseDrag(float /*x*/, float /*y*/, float /*dx*/, float /*dy*/, const IMouseMod& /*mod*/)
    {
    }
    virtual void OnMouseWheel(float /*x*/, float /*y*/, const IMouseMod& /*mod*/, int /*notches*/) {}
    // Asks for the value prompt, which is disabled on every control here; then lets the mouse go.
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    virtual void OnMouseOut();
    // Whether a press at (x, y) is meant for this control; the rectangle by default.
    virtual bool IsHit(float x, float y) const { return mRECT.Contains(x, y); }
    // Once attached to a graphics context.
    virtual void OnAttached() {}
    // After the screen scale or the draw scale changed.
    virtual void OnRescale() {}

    // A value from the plug-in's side (host automation, a restored state, a peer, the meter): ignored
    // while this control holds the mouse; otherwise taken, without action, when it differs.
    virtual void SetValueFromDelegate(double value);
    // Flags the control for redrawing with its value clamped to 0..1; with action, the change also
    // goes to the plug-in, to the other controls of the same parameter and to the action function.
    virtual void SetDirty(bool triggerAction = true);

    // The host's highlight: colour codes 0 red, 1 blue, 2 green, 3 yellow; any other keeps the colour.
    void SetHighlight(bool highlighted, int colorCode);
    bool IsHighlighted() const { return mHighlighted; }
    const IColor& GetHighlightColor() const { return mHighlightColor; }
    // The highlight's dot, drawn after the control itself.
    void DrawHighlight(IGraphics& g);

    const IRECT& GetRECT() const { return mRECT; }
    void SetRECT(const IRECT& bounds) { mRECT = bounds; }
    const IRECT& GetTargetRECT() const { return mTargetRECT; }
    void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
    int GetParamIdx() const { return mParamIdx; }
    // The bound parameter, or nullptr.
    const IParam* GetParam() const;
    double GetValue() const { return mValue; }
    void SetValue(double value) { mValue = value; }
    const IBlend& GetBlend() const { return mBlend; }
    void SetBlend(const IBlend& blend) { mBlend = blend; }
    void SetActionFunction(IActionFunction action) { mActionFunction = std::move(action); }
    const IActionFunction& GetActionFunction() const { return mActionFunction; }

    bool IsHidden() const { return mHidden; }
    void Hide(bool hide);
    bool IsDisabled() const { return mDisabled; }
    void SetDisabled(bool disabled) { mDisabled = disabled; }
    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
    bool GetMouseIsOver() const { return mMouseIsOver; }
    bool IsDirty() const { return mDirty; }
    void ClearDirty() { mDirty = false; }
    // Drawing flag only: no value is sent and no action runs.
    void MarkForRedraw() { mDirty = true; }

    void SetGraphics(IGraphics* graphics) { mGraphics = graphics; }
    IGraphics* GetUI() const { return mGraphics; }

protected:
    IGraphics* mGraphics = nullptr;
    IRECT mRECT;
    IRECT mTargetRECT;
    int mParamIdx;
    double mValue = 0.;
    IActionFunction mActionFunction;
    IBlend mBlend;
    bool mHidden = false;
    bool mDisabled = false;
    bool mMouseIsOver = false;
    bool mIgnoreMouse = false;
    bool mDblAsSingleClick = false;
    bool mDisablePrompt = true;
    bool mDirty = true;
    bool mHighlighted = false;
    IColor mHighlightColor = COLOR_RED;
};

// The action of the knobs and the Oversampling switch: shows the bubble with the parameter's display
// text above the control.
void ShowBubbleVerticalActionFunc(IControl* caller);

} // namespace dyx
