/*
 * Carries values both ways between a plug-in instance and the editor's graphics context. Gestures
 * on controls go straight to the instance, while presses and resizes go to handlers the host may
 * have set. In the other direction, OnUIOpen fills a new editor once, and OnDisplayTick then
 * applies the hand-off's pending changes and the meter reading.
 */
#include "ui/PluginEditorDelegate.h"

#include "framework/IPlugInstance.h"
#include "ui/graphics/IGraphics.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace dyx
{

PluginEditorDelegate::PluginEditorDelegate(IPlugInstance& plug) : mPlug(plug), mHandOff(plug)
{
    // Done in the constructor's body, when the hand-off is fully built, since framework threads
    // may call it from here on.
    mPlug.AttachEditorControls(&mHandOff);
}

PluginEditorDelegate::~PluginEditorDelegate()
{
    // Returns only once no framework thread is inside the hand-off any more.
    mPlug.AttachEditorControls(nullptr);
}

void PluginEditorDelegate::OnUIOpen(IGraphics& graphics)
{
    for (int i = 0; i < mPlug.NParams(); ++i)
    {
        const IParam* param = mPlug.GetParam(i);
        if (param->GetKind() != kParamKindNone)
            graphics.SetParamFromDelegate(i, param->GetNormalisedValue());
    }
    if (mPlug.MeterParamIdx() >= 0)
        graphics.SetParamFromDelegate(mPlug.MeterParamIdx(),
                                      std::clamp(mPlug.MeterReadingForEditor(), 0., 1.));
    graphics.SetAllControlsDirty();
}

const IParam* PluginEditorDelegate::GetParam(int paramIdx) const
{
    return mPlug.GetParam(paramIdx);
}

void PluginEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalisedValue)
{
    mPlug.EditorGestureValue(paramIdx, normalisedValue);
}

void PluginEditorDelegate::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    mPlug.BeginEditorGesture(paramIdx);
}

void PluginEditorDelegate::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    mPlug.EndEditorGesture(paramIdx);
}

bool PluginEditorDelegate::OfferParamMouseDownToHost(int paramIdx, int modifiers)
{
    // Without a handler the answer is false, so the press stays with the editor.
    return mHostMouseDown && mHostMouseDown(paramIdx, modifiers);
}

void PluginEditorDelegate::EditorResizeFromUI(int viewWidth, int viewHeight)
{
    if (mHostResize)
        mHostResize(viewWidth, viewHeight);
}

void PluginEditorDelegate::OnDisplayTick(IGraphics& graphics)
{
    mHandOff.Apply(graphics);
    const double reading = mMeterSource ? mMeterSource() : mPlug.MeterReadingForEditor();
    // A negative index means there is no meter to show. NaN is tested first because std::clamp
    // would let it through: 1.3 becomes 1, NaN becomes 0.
    if (mPlug.MeterParamIdx() >= 0)
        graphics.SetParamFromDelegate(mPlug.MeterParamIdx(),
                                      std::isnan(reading) ? 0. : std::clamp(reading, 0., 1.));
}

} // namespace dyx
