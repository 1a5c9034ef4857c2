#pragma once

#include "framework/DrawScale.h"
#include "framework/IPlugInstance.h"
#include "framework/RelaxedAtomic.h"
#include "framework/aax/AAXChunk.h"
#include "framework/aax/AAXController.h"
#include "framework/aax/AAXEditorView.h"
#include "framework/aax/AAXParameterRegistry.h"
#include "framework/aax/AAXRenderContext.h"
#include "framework/aax/AAXResult.h"
#include "framework/aax/AAXViewSize.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace dyx
{

// The plug-in base for the AAX-shaped host binding: the format-neutral instance with what an AAX
// host calls besides (initialisation, parameters by identifier, chunks, the view, the master bypass).
// The work every format shares (a change's limiting, storing and announcing, the editor hand-off,
// the serialisation of writers) is the instance's; this class maps the host's calls onto it.
class IPlugAAX : public IPlugInstance
{
public:
    // The host's own switch that bypasses the effect, registered ahead of the plug-in's parameters.
    static constexpr const char* kMasterBypassID = "MasterBypassID";
    // The host assumed when the instance information names none.
    static constexpr const char* kDefaultHostName = "ProTools";
    // How often host changes waiting for an open editor are handed over.
    static constexpr std::chrono::milliseconds kEditorTimerPeriod = EditorLink::kPeriod;

    IPlugAAX(const InstanceInfo& info, const Config& config);

    const InstanceInfo& GetInstanceInfo() const { return mInstanceInfo; }

    // Initialisation, once, on a host thread before audio: the host is identified, the master bypass
    // and every declared parameter are registered with it, every parameter's value is announced so
    // that the plug-in's cached values are filled, the channel buffers are sized for the host's
    // largest block when it names one, and processing is prepared for the host's sample rate. A
    // sample rate the plug-in cannot run at (IsSampleRateSupported) and a second call change nothing
    // and yield kAAXErrorInvalidArgument.
    AAXResult Initialize(AAXController& controller, AAXAutomationDelegate& automation);
    // The host's name from the instance information, or kDefaultHostName once initialised without one.
    const std::string& GetHostName() const { return mHostName; }

    // The parameters as the host sees them, in registration order, with the host's values.
    const AAXParameterRegistry& HostParameters() const { return mHostParameters; }
    // A change from the host (automation, a control surface, the host's own editor). Unknown IDs
    // yield kAAXErrorInvalidParameterID and a NaN kAAXErrorInvalidParameterValue, changing nothing;
    // values outside 0..1 count as the nearer end. The host's answer to the editor's own value
    // request (EditorGestureValue) only updates the host's copy: the editor applied it already.
    AAXResult UpdateParameterNormalizedValue(const char* id, double normalised);
    AAXResult GetParameterNormalizedValue(const char* id, double* normalised) const;

    // Editor gestures, passed to the host as touch, value request and release of the parameter's ID.
    // The host answers a value request with a change through UpdateParameterNormalizedValue. An
    // index the host does not know yields kAAXErrorInvalidParameterID.
    AAXResult BeginInformHostOfParamChange(int paramIdx);
    AAXResult InformHostOfParamChange(int paramIdx, double normalised);
    AAXResult EndInformHostOfParamChange(int paramIdx);

    // After a restore: the host's value follows the plug-in's. Indices the host never registered are
    // ignored.
    void SendParamValueToHost(int paramIdx, double normalisedValue) override;

    // One block on the audio thread: the master bypass and the layout of the instantiated component
    // decide how the host's buffers are routed (see IPlugProcessor::ProcessBuffers).
    void RenderAudio(const AAXRenderContext& context);
    // Tells the host first, so that it never runs with a latency the plug-in has already changed.
    void ReportLatency(int latency) override;

    // The editor's gestures, as the host's touch, value request and release (results as above). The
    // value is applied here as a change from the user interface, once: the host's answer to the
    // request is recognised and not applied again.
    void BeginEditorGesture(int paramIdx) override { BeginInformHostOfParamChange(paramIdx); }
    void EditorGestureValue(int paramIdx, double normalised) override;
    void EndEditorGesture(int paramIdx) override { EndInformHostOfParamChange(paramIdx); }
    // The host's highlight of a parameter's controls; kAAXErrorInvalidParameterID without an open
    // editor or for an ID that has no controls.
    AAXResult SetControlHighlightInfo(const char* id, bool highlighted, int color);
    // The size the host gives the view: the open editor's, else the remembered one, else the
    // configured editor size.
    AAXViewSize GetEditorViewSize() const;
    // The host's view of the editor opens (view) or closes (nullptr), on the user-interface thread.
    // While it is open, stored states read its size and scale and a restore resizes it; once it
    // returns with nullptr, no host thread reaches the old view any more.
    void AttachEditorView(AAXEditorView* view);

    // Chunk operations, called by the host binding. The plug-in keeps exactly one chunk, index 0,
    // identified by the plug-in's unique ID.
    AAXResult GetNumberOfChunks(std::int32_t* numChunks) const;
    AAXResult GetChunkIDFromIndex(std::int32_t index, std::int32_t* chunkID) const;
    AAXResult GetChunkSize(std::int32_t chunkID, std::uint32_t* size) const;
    // Writes a fresh chunk into the host's record: its size field and data area.
    AAXResult GetChunk(std::int32_t chunkID, AAXChunk* chunk) const;
    // Restores from the record's bytes, never reading past its data area.
    AAXResult SetChunk(std::int32_t chunkID, const AAXChunk* chunk);
    // A chunk of another plug-in is reported equal: it is none of our business.
    AAXResult CompareActiveChunk(const AAXChunk* chunk, bool* isEqual) const;

protected:
    bool GetOpenEditorState(EditorState& state) const override;
    void ResizeOpenEditor(const EditorState& state) override;

private:
    std::int32_t StateChunkID() const { return GetUniqueID(); }
    void RegisterParameters();
    // The host's identifier of a parameter an editor gesture names; nullptr when the host never
    // registered it or is not yet there to be told.
    const char* GestureID(int paramIdx) const;
    // True once for the host's answer to the editor's last value request of this parameter.
    bool IsEchoOfEditorValue(int paramIdx, double normalised);

    InstanceInfo mInstanceInfo;
    std::string mHostName;

    // Set by Initialize before audio starts, read by the blocks afterwards.
    AAXController* mController = nullptr;
    AAXAutomationDelegate* mAutomation = nullptr;
    int mInputChannels = 0;
    int mOutputChannels = 0;
    bool mInitialised = false;

    AAXParameterRegistry mHostParameters;
    // The host's master bypass, as the audio thread reads it.
    RelaxedAtomic<bool> mMasterBypass{false};

    // By parameter index: the normalised value the editor last asked the host for and the host has
    // not answered yet, else NaN. Written on the user-interface thread, taken by the host's answer.
    std::unique_ptr<std::atomic<double>[]> mEditorValueRequests;
    // Guards the open view against closing while a host thread reads or resizes it.
    // Recursive: a resize on the user-interface thread asks the host, which may ask the view size back.
    mutable std::recursive_mutex mEditorViewMutex;
    AAXEditorView* mEditorView = nullptr;
};

} // namespace dyx
