/*
 * Passes parameter values and highlights to the editor's controls without locks. The setters only
 * write atomics, one slot per parameter, and Apply empties the slots and makes the graphics calls.
 * A slot keeps just the newest write, so a burst between two Apply calls may reach the controls as
 * one change.
 */
#include "ui/EditorParamHandOff.h"

#include "framework/IEditorDelegate.h"
#include "ui/graphics/IGraphics.h"

namespace dyx
{

EditorParamHandOff::EditorParamHandOff(const IEditorDelegate& plug)
    : mPlug(plug), mNumParams(plug.NParams()),
      mValues(new std::atomic<double>[static_cast<std::size_t>(mNumParams)]),
      mValuePending(new std::atomic<bool>[static_cast<std::size_t>(mNumParams)]),
      mHighlights(new std::atomic<std::uint64_t>[static_cast<std::size_t>(mNumParams)])
{
    // Before C++20, new[] leaves these atomics uninitialised, and Apply reads every slot even if
    // no setter ran.
    for (int i = 0; i < mNumParams; ++i)
    {
        mValues[i].store(0., std::memory_order_relaxed);
        mValuePending[i].store(false, std::memory_order_relaxed);
        mHighlights[i].store(0, std::memory_order_relaxed);
    }
}

// The value is not normalised here; Apply does that through the parameter.
void EditorParamHandOff::SetParamValueFromHost(int paramIdx, double value)
{
    if (paramIdx < 0 || paramIdx >= mNumParams)
        return;
    mValues[paramIdx].store(value, std::memory_order_relaxed);
    // Release: whoever sees the flag also sees this value (or a newer one).
    mValuePending[paramIdx].store(true, std::memory_order_release);
}

void EditorParamHandOff::SetParamHighlight(int paramIdx, bool highlighted, int color)
{
    if (paramIdx < 0 || paramIdx >= mNumParams)
        return;
    // One word holds state and colour, so Apply can't mix two requests. The unsigned cast stops a
    // negative colour such as -1 from setting the upper 32 bits too.
    const std::uint64_t word =
        kHighlightPending | (highlighted ? kHighlightOn : 0) | static_cast<std::uint32_t>(color);
    mHighlights[paramIdx].store(word, std::memory_order_relaxed);
}

void EditorParamHandOff::OnParamValuesRestored()
{
    mAllChanged.store(true, std::memory_order_release);
}

void EditorParamHandOff::Apply(IGraphics& graphics)
{
    // After a restore the parameters themselves hold the newest values: they supersede whatever the
    // host handed over before.
    const bool allChanged = mAllChanged.exchange(false, std::memory_order_acquire);
    for (int i = 0; i < mNumParams; ++i)
    {
        const IParam* param = mPlug.GetParam(i);
        // Cleared even after a restore, so an outdated host value isn't replayed later. Clearing
        // before the value is read means a write in between raises the flag again and isn't lost.
        const bool pending = mValuePending[i].exchange(false, std::memory_order_acquire);
        if (param->GetKind() != kParamKindNone)
        {
            if (allChanged)
                graphics.SetParamFromDelegate(i, param->GetNormalisedValue());
            else if (pending)
                graphics.SetParamFromDelegate(
                    i, param->NormaliseValue(mValues[i].load(std::memory_order_relaxed)));
        }
        const std::uint64_t word = mHighlights[i].exchange(0, std::memory_order_relaxed);
        if (word & kHighlightPending)
            graphics.SetParamHighlight(i, (word & kHighlightOn) != 0,
                                       static_cast<int>(static_cast<std::uint32_t>(word & 0xffffffffu)));
    }
}

} // namespace dyx
