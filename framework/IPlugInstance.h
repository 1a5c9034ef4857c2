#pragma once

#include "framework/EditorControls.h"
#include "framework/EditorLink.h"
#include "framework/IPlugAPIBase.h"
#include "framework/IPlugProcessor.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace dyx
{

// A plug-in instance as every binding, the editor and the tool reach it, whatever the host format:
// identity, parameters and state (IPlugAPIBase), block entry (IPlugProcessor), the preparation for a
// sample rate and a largest block, what the audio thread publishes for meters, and the editor's
// link to the host and the hand-off of the host's changes to it. A format's own base class (IPlugAAX) extends
// it with what that format's host calls; the plug-in derives from that, and nobody else needs to know which.
class IPlugInstance : public IPlugAPIBase, public IPlugProcessor
{
public:
    explicit IPlugInstance(const Config& config) : IPlugAPIBase(config), IPlugProcessor(config) {}

    // Before audio, on a non-audio thread while no block runs: the channel buffers are sized for the
    // largest block the host will send (0 or less: left as they are), then processing is prepared for
    // the sample rate. A rate the plug-in cannot run at changes nothing and yields false.
    bool PrepareToPlay(double sampleRate, int maxBlockFrames);

    // A host's re-activation: what follows renders as a fresh instance at this rate would. By default
    // ResetProcessing; a plug-in whose reset keeps some history on purpose forgets it here.
    virtual void ForgetProcessingHistory() { ResetProcessing(); }

    // Published by the audio thread for meters: the raw reading, the reading as the editor's needle
    // takes it (0..1) and the gain reduction of the last sample in dB. 0 for a plug-in without.
    virtual double MeterReading() const { return 0.; }
    virtual double MeterReadingForEditor() const { return 0.; }
    virtual double LastGainReductionDb() const { return 0.; }
    // The deepest gain reduction of any sample of the last block, in dB (0 or negative), so that a
    // reader polling at its own rate misses no peak. 0 for a plug-in without.
    virtual double BlockDeepestGainReductionDb() const { return 0.; }

    // A binding that fades between the processed and the dry signal itself when the host switches the
    // plug-in off (LV2's enabled port) passes false: the plug-in's own power switch is then stored and
    // announced but no longer switches its processing, and its latency never depends on it.
    virtual void SetBypassSwitchesChain(bool /*switches*/) {}

    // The editor's link to the host. While controls are attached (on the user-interface thread;
    // nullptr when the window closes), the host's changes reach them through the EditorLink. A
    // binding whose host reaches the editor another way (an LV2 user interface) never calls these.
    void AttachEditorControls(EditorControls* controls) { mEditorLink.Attach(controls); }
    bool IsEditorOpen() const { return mEditorLink.IsOpen(); }
    // Host changes waiting for the open editor.
    std::size_t PendingEditorChanges() const { return mEditorLink.Pending(); }
    // The host's highlight of a parameter's controls; false while no editor is open.
    bool HighlightEditorControls(int paramIdx, bool highlighted, int color)
    {
        return mEditorLink.Highlight(paramIdx, highlighted, color);
    }
    // After a restore the open editor reads every value again.
    void SendParamValuesToEditor() override { mEditorLink.TellValuesRestored(); }

    // The user's touch, value and release of a parameter on the editor. The value is a change from
    // the user interface (ChangeParam), for a declared parameter only; a binding whose host keeps
    // its own copy of the values passes all three on to it.
    virtual void BeginEditorGesture(int /*paramIdx*/) {}
    virtual void EditorGestureValue(int paramIdx, double normalised);
    virtual void EndEditorGesture(int /*paramIdx*/) {}

    // Serialises the writers of parameter values that run off the audio thread (a host's changes, a
    // restore, and the reads of the state that must not see half a restore), so that what the host
    // holds, the parameters and the plug-in's cached values end as one. Never taken on the audio
    // thread, which reads single words; not recursive, so a change hook must not call back into a
    // writer that takes it.
    [[nodiscard]] std::unique_lock<std::mutex> LockWriters() const
    {
        return std::unique_lock<std::mutex>(mWritersMutex);
    }

protected:
    void HandHostChangeToEditor(int paramIdx, double value) override
    {
        mEditorLink.QueueHostChange(paramIdx, value);
    }

private:
    EditorLink mEditorLink;
    mutable std::mutex mWritersMutex;
};

} // namespace dyx
