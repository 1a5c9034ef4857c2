#pragma once

#include "framework/EditorControls.h"
#include "framework/EditorParamQueue.h"
#include "framework/RelaxedAtomic.h"
#include "framework/SharedTimer.h"

#include <chrono>
#include <cstddef>
#include <mutex>

namespace dyx
{

// How the host's changes reach an open editor, whatever the binding: while controls are attached,
// each change is queued as its real value, and the process's shared timer hands the waiting ones to
// the controls every kPeriod; the first open editor in the process starts that timer, the last to
// close stops it. Opening starts from an empty queue (the controls show the parameters' current
// values when they are made), closing discards what waits. Once Attach(nullptr) returns, no call
// reaches the old controls. Never touched on the audio thread by a binding that has an editor.
class EditorLink
{
public:
    static constexpr std::chrono::milliseconds kPeriod = SharedTimer::kEditorPeriod;

    EditorLink() = default;
    // Leaves the shared timer before anything a tick uses goes away.
    ~EditorLink();
    EditorLink(const EditorLink&) = delete;
    EditorLink& operator=(const EditorLink&) = delete;

    // The editor's window opens (controls) or closes (nullptr), on the user-interface thread.
    void Attach(EditorControls* controls);
    bool IsOpen() const { return mOpen.Get(); }

    // A change the host made, as its real value; dropped while no editor is open (an editor shows the
    // current values when it opens) and when the queue is full.
    void QueueHostChange(int paramIdx, double value);
    // After a restore the open editor reads every value again (not through the queue, which holds
    // the host's own changes and may be full).
    void TellValuesRestored();
    // The host's highlight of a parameter's controls; false when no editor is open.
    bool Highlight(int paramIdx, bool highlighted, int color);
    // Host changes waiting for the open editor.
    std::size_t Pending() const { return mQueue.Size(); }

private:
    // The shared timer's work: every waiting change goes to the open editor's controls.
    void Deliver();
    void Discard();

    // The link as the shared timer knows it: what the timer's thread calls stays valid until the
    // link has left the timer.
    class Tick final : public SharedTimer::Client
    {
    public:
        explicit Tick(EditorLink& link) : mLink(link) {}
        void OnTimerTick() override { mLink.Deliver(); }

    private:
        EditorLink& mLink;
    };

    EditorParamQueue mQueue;
    RelaxedAtomic<bool> mOpen{false};
    // Guards the controls against closing while the timer, a restore or a highlight is using them.
    std::mutex mControlsMutex;
    EditorControls* mControls = nullptr;
    Tick mTick{*this};
};

} // namespace dyx
