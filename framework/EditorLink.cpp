#include "framework/EditorLink.h"

namespace dyx
{

EditorLink::~EditorLink()
{
    SharedTimer::ForEditors().Unsubscribe(mTick);
}

void EditorLink::Attach(EditorControls* controls)
{
    SharedTimer& timer = SharedTimer::ForEditors();
    if (!controls)
    {
        mOpen.Set(false);
        {
            // Waits for a hand-over in progress.
            std::lock_guard<std::mutex> lock(mControlsMutex);
            mControls = nullptr;
        }
        // Outside the controls' lock, which a tick in progress may be waiting for.
        timer.Unsubscribe(mTick);
        Discard();
        return;
    }
    // A change that raced the last close may still wait; the new controls start from the current
    // values instead.
    Discard();
    {
        std::lock_guard<std::mutex> lock(mControlsMutex);
        mControls = controls;
    }
    mOpen.Set(true);
    timer.Subscribe(mTick);
}

void EditorLink::QueueHostChange(int paramIdx, double value)
{
    if (mOpen.Get())
        mQueue.Push({paramIdx, value});
}

void EditorLink::TellValuesRestored()
{
    std::lock_guard<std::mutex> lock(mControlsMutex);
    if (mControls)
        mControls->OnParamValuesRestored();
}

bool EditorLink::Highlight(int paramIdx, bool highlighted, int color)
{
    std::lock_guard<std::mutex> lock(mControlsMutex);
    if (!mControls)
        return false;
    mControls->SetParamHighlight(paramIdx, highlighted, color);
    return true;
}

void EditorLink::Deliver()
{
    std::lock_guard<std::mutex> lock(mControlsMutex);
    EditorParamQueue::Change change;
    while (mQueue.Pop(change))
    {
        if (mControls)
            mControls->SetParamValueFromHost(change.paramIdx, change.value);
    }
}

void EditorLink::Discard()
{
    EditorParamQueue::Change change;
    while (mQueue.Pop(change))
    {
    }
}

} // namespace dyx
