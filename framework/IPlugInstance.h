#pragma once

#include "framework/EditorControls.h"
#include "framework/IPlugAPIBase.h"
#include "framework/IPlugProcessor.h"

#include <cstdint>

namespace dyx
{

// A plug-in instance as every binding, the editor and the tool reach it, whatever the host format:
// identity, parameters and state (IPlugAPIBase), block entry (IPlugProcessor), the preparation for a
// sample rate and a largest block, what the audio thread publishes for meters, and the editor's
// link to the host. A format's own base class (IPlugAAX) extends it with what that format's host
// calls; the plug-in derives from that, and nobody else needs to know which.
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

    // The editor's link to the host. While controls are attached, the host's changes reach them;
    // gestures pass the user's touch, value and release of a parameter on to the host. A binding
    // whose host reaches the editor another way (an LV2 user interface) never calls these.
    virtual void AttachEditorControls(EditorControls* /*controls*/) {}
    virtual void BeginEditorGesture(int /*paramIdx*/) {}
    virtual void EditorGestureValue(int /*paramIdx*/, double /*normalised*/) {}
    virtual void EndEditorGesture(int /*paramIdx*/) {}
};

} // namespace dyx
