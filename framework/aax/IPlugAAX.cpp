/*
 * Maps an AAX host's calls onto the format-neutral plug-in instance. Initialize comes first: it
 * keeps the host's controller and automation delegate and fills the registry through which later
 * calls turn identifiers into parameter indices. A host change updates the registry and then the
 * plug-in's parameter; an editor change is applied to the plug-in first and then requested from
 * the host, whose answer returns along the host path and is recognised as an echo. Parameter
 * changes from either side and the saving, restoring and comparing of state hold the writers'
 * lock, the view pointer has its own mutex, and RenderAudio takes neither itself.
 */
#include "framework/aax/IPlugAAX.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dyx
{

namespace
{

// Copies exactly the bytes the host's record may be read for; false when they do not fit in memory.
bool CopyReadableBytes(const AAXChunk& chunk, ChunkBuffer& buffer)
{
    return buffer.PutBytes(chunk.data, chunk.ReadableBytes());
}

// A side of the editor within the configured limits, where the configuration gives any.
int LimitEditorSide(int value, int minimum, int maximum)
{
    // A minimum of 0 or one above the maximum switches the limit off; the second test also keeps
    // std::clamp within its precondition that the lower bound does not exceed the upper.
    return (minimum > 0 && minimum <= maximum) ? std::clamp(value, minimum, maximum) : value;
}

} // namespace

IPlugAAX::IPlugAAX(const InstanceInfo& info, const Config& config)
    : IPlugInstance(config), mInstanceInfo(info), mHostName(info.hostName ? info.hostName : ""),
      mEditorValueRequests(std::make_unique<std::atomic<double>[]>(static_cast<std::size_t>(NParams())))
{
    // The array starts out zeroed, and 0 is a real position: a first host change to 0 could pass
    // for an answer to a request nobody made. NaN equals nothing, so it can stand for no request.
    for (int i = 0; i < NParams(); ++i)
        mEditorValueRequests[static_cast<std::size_t>(i)].store(std::numeric_limits<double>::quiet_NaN());
}

AAXResult IPlugAAX::Initialize(AAXController& controller, AAXAutomationDelegate& automation)
{
    const auto lock = LockWriters();
    const double sampleRate = controller.GetSampleRate();
    // Tested before any member is written, so a call refused for its sample rate leaves the
    // instance free to be initialised later with a supported one.
    if (mInitialised || !IsSampleRateSupported(sampleRate))
        return kAAXErrorInvalidArgument;
    mInitialised = true;
    // Set ahead of PrepareToPlay, so that a ReportLatency call made during preparation already
    // reaches the controller.
    mController = &controller;
    mAutomation = &automation;
    if (mHostName.empty())
        mHostName = kDefaultHostName;
    // The count is the low 16 bits of the format: stereo, 0x00010002, gives 2.
    mInputChannels = StemChannelCount(controller.GetInputStemFormat());
    mOutputChannels = StemChannelCount(controller.GetOutputStemFormat());

    RegisterParameters();
    OnParamReset(ParamSource::kReset);
    PrepareToPlay(sampleRate, controller.GetMaxBlockSize());
    // The host learns the latency the plug-in starts with; later changes arrive through ReportLatency.
    controller.SetSignalLatency(GetLatency());
    return kAAXSuccess;
}

// Position 0 goes to the master bypass and the declared parameters follow in index order.
// Parameters of kind kParamKindNone are skipped but still use up their index, so positions and
// indices can drift apart: if index 1 is skipped, index 2 has the ID "3" and lands at position 2.
void IPlugAAX::RegisterParameters()
{
    AAXHostParameter bypass;
    bypass.id = kMasterBypassID;
    bypass.name = "Master Bypass";
    bypass.defaultValue = 0.;
    bypass.automatable = true;
    bypass.taper = {AAXTaperKind::kBoolean, 0., 1., nullptr};
    bypass.display = {AAXDisplayKind::kBooleanTexts, 0, "", "bypass", "on", nullptr};
    bypass.steps = 2;
    bypass.type = AAXParameterType::kDiscrete;
    bypass.paramIdx = -1;
    mHostParameters.Add(std::move(bypass));

    for (int i = 0; i < NParams(); ++i)
    {
        const IParam& param = *GetParam(i);
        const int kind = param.GetKind();
        if (kind == kParamKindNone)
            continue;

        AAXHostParameter host;
        host.id = AAXParameterID(i);
        host.name = param.GetName();
        host.defaultValue = param.GetDefault();
        host.automatable = param.IsAutomatable();
        host.paramIdx = i;
        switch (kind)
        {
        case kParamKindFloat:
            // The taper keeps a pointer to the parameter, not a copy, so the parameter object must
            // stay in place for as long as the registry is used. The same holds for the display
            // texts of the bool and enum case.
            host.taper = {AAXTaperKind::kParamMapping, param.GetMin(), param.GetMax(), &param};
            host.display = {AAXDisplayKind::kNumber, 2, param.EffectiveLabel(), "", "", nullptr};
            host.steps = 128;
            host.type = AAXParameterType::kContinuous;
            break;
        case kParamKindInt:
            host.taper = {AAXTaperKind::kLinearInteger, param.GetMin(), param.GetMax(), nullptr};
            host.display = {AAXDisplayKind::kNumber, 0, param.EffectiveLabel(), "", "", nullptr};
            host.steps = 128;
            host.type = AAXParameterType::kContinuous;
            break;
        default: // bool, enum
            // Entries are spread evenly over the host's 0..1: with values 0 to 2, a position of
            // 0.5 maps to 1 and 0.8 maps to 1.6, which rounds to 2.
            host.taper = {AAXTaperKind::kLinearInteger, param.GetMin(), param.GetMax(), nullptr};
            host.display = {AAXDisplayKind::kDisplayTexts, 0, "", "", "", &param};
            host.steps = param.DisplayTextCount();
            host.type = AAXParameterType::kDiscrete;
            break;
        }
        mHostParameters.Add(std::move(host));
    }
}

AAXResult IPlugAAX::UpdateParameterNormalizedValue(const char* id, double normalised)
{
    const int position = mHostParameters.Find(id);
    // A null ID ends here too, since Find answers -1 for it.
    if (position < 0)
        return kAAXErrorInvalidParameterID;
    if (std::isnan(normalised))
        return kAAXErrorInvalidParameterValue;
    const double n = std::clamp(normalised, 0., 1.);

    const auto lock = LockWriters();
    // The host's copy is written even when the change turns out to be an echo; only the plug-in's
    // side is skipped then.
    mHostParameters.SetNormalised(position, n);
    const AAXHostParameter& host = mHostParameters.Parameters()[static_cast<std::size_t>(position)];
    // Read back through the boolean taper rather than from n, so 0.49 switches the bypass off and
    // 0.5 switches it on.
    if (host.id == kMasterBypassID)
        mMasterBypass.Set(mHostParameters.Value(position) != 0.);
    // The master bypass arrives here with index -1, which is never an echo, so ChangeParam is
    // called with -1 for it.
    if (!IsEchoOfEditorValue(host.paramIdx, n))
        ChangeParam(host.paramIdx, ParamValue::Normalised(n), ParamSource::kHost);
    IncrementChangeCount();
    return kAAXSuccess;
}

// The exchange reads and clears the slot in one step, so one request can match one answer at most.
// After a request for 0.25, a first answer of 0.25 is an echo and a second is applied as a host
// change; an answer of 0.3 is applied at once and also ends the wait.
bool IPlugAAX::IsEchoOfEditorValue(int paramIdx, double normalised)
{
    if (!ValidIndex(paramIdx))
        return false;
    // Any answer ends the wait: a later answer with this value is the host's own again.
    const double requested = mEditorValueRequests[static_cast<std::size_t>(paramIdx)].exchange(
        std::numeric_limits<double>::quiet_NaN());
    // Only while the parameter still holds what the editor set (a restore may have come between).
    const IParam& param = *GetParam(paramIdx);
    // With no request pending the first comparison is against NaN and fails, so the change counts
    // as the host's own.
    return requested == normalised && param.GetValue() == param.RealFromNormalised(normalised);
}

void IPlugAAX::EditorGestureValue(int paramIdx, double normalised)
{
    // Must precede the slot lookup below, which does no bounds check of its own.
    const IParam* param = GetParam(paramIdx);
    if (!param || param->GetKind() == kParamKindNone || std::isnan(normalised))
        return;
    // The echo test compares for exact equality, so the slot has to hold the very number the host
    // is sent. An unlimited 1.2 would never match the 1 that comes back.
    const double n = std::clamp(normalised, 0., 1.);
    std::atomic<double>& request = mEditorValueRequests[static_cast<std::size_t>(paramIdx)];
    {
        // One writer among the host's: its answer will not be applied again, so nothing the host
        // writes meanwhile may come between the value and the plug-in's cached form of it.
        const auto lock = LockWriters();
        IPlugInstance::EditorGestureValue(paramIdx, n);
        // Marked before asking: a host may answer before the request returns.
        request.store(n);
    }
    // Outside the lock, which the host's answer takes.
    if (InformHostOfParamChange(paramIdx, n) != kAAXSuccess)
        request.store(std::numeric_limits<double>::quiet_NaN());
}

AAXResult IPlugAAX::GetParameterNormalizedValue(const char* id, double* normalised) const
{
    if (!normalised)
        return kAAXErrorNullArgument;
    const int position = mHostParameters.Find(id);
    if (position < 0)
        return kAAXErrorInvalidParameterID;
    *normalised = mHostParameters.Normalised(position);
    return kAAXSuccess;
}

// The pointer refers to the registry's own string. It stays valid because nothing is added to the
// registry after Initialize.
const char* IPlugAAX::GestureID(int paramIdx) const
{
    const int position = mHostParameters.FindParamIdx(paramIdx);
    if (position < 0 || !mAutomation)
        return nullptr;
    return mHostParameters.Parameters()[static_cast<std::size_t>(position)].id.c_str();
}

AAXResult IPlugAAX::BeginInformHostOfParamChange(int paramIdx)
{
    const char* id = GestureID(paramIdx);
    return id ? mAutomation->TouchParameter(id) : kAAXErrorInvalidParameterID;
}

AAXResult IPlugAAX::InformHostOfParamChange(int paramIdx, double normalised)
{
    const char* id = GestureID(paramIdx);
    if (!id)
        return kAAXErrorInvalidParameterID;
    if (std::isnan(normalised))
        return kAAXErrorInvalidParameterValue;
    // This only asks: the registry's value stays as it was until the host answers through
    // UpdateParameterNormalizedValue.
    return mAutomation->PostSetValueRequest(id, std::clamp(normalised, 0., 1.));
}

AAXResult IPlugAAX::EndInformHostOfParamChange(int paramIdx)
{
    const char* id = GestureID(paramIdx);
    return id ? mAutomation->ReleaseParameter(id) : kAAXErrorInvalidParameterID;
}

void IPlugAAX::SendParamValueToHost(int paramIdx, double normalisedValue)
{
    const int position = mHostParameters.FindParamIdx(paramIdx);
    // SetNormalised leaves filtering NaN to its caller.
    if (position < 0 || std::isnan(normalisedValue))
        return;
    // Updates the registry's copy alone; no touch or value request goes to the automation
    // delegate.
    mHostParameters.SetNormalised(position, normalisedValue);
}

void IPlugAAX::RenderAudio(const AAXRenderContext& context)
{
    // A null size pointer gives a block of 0 frames, and a null side-chain pointer gives index 0,
    // meaning no side-chain.
    const int frames = context.bufferSize ? *context.bufferSize : 0;
    const int sidechainIndex = context.sidechainIndex ? *context.sidechainIndex : 0;
    HostBlock block;
    block.inputs = context.inputs;
    block.nInputs = context.numInputs;
    block.outputs = context.outputs;
    block.nOutputs = context.numOutputs;
    block.frames = frames;
    block.inputChannels = mInputChannels;
    block.outputChannels = mOutputChannels;
    block.sidechainIndex = sidechainIndex;
    block.masterBypass = mMasterBypass.Get();
    ProcessBuffers(block);
}

void IPlugAAX::ReportLatency(int latency)
{
    // There is no controller before Initialize, which itself passes on the latency in force once
    // preparation is done.
    if (mController)
        mController->SetSignalLatency(latency);
    IPlugProcessor::ReportLatency(latency);
}

AAXResult IPlugAAX::SetControlHighlightInfo(const char* id, bool highlighted, int color)
{
    const int position = mHostParameters.Find(id);
    if (position < 0)
        return kAAXErrorInvalidParameterID;
    const int paramIdx = mHostParameters.Parameters()[static_cast<std::size_t>(position)].paramIdx;
    if (!ValidIndex(paramIdx))
        return kAAXErrorInvalidParameterID; // the master bypass has no control of ours
    // Without an open editor there are no controls to highlight.
    return HighlightEditorControls(paramIdx, highlighted, color) ? kAAXSuccess : kAAXErrorInvalidParameterID;
}

void IPlugAAX::AttachEditorView(AAXEditorView* view)
{
    // Waits until a host thread that is reading or resizing the old view has finished, so the
    // caller may destroy that view after this returns.
    std::lock_guard<std::recursive_mutex> lock(mEditorViewMutex);
    mEditorView = view;
}

bool IPlugAAX::GetOpenEditorState(EditorState& state) const
{
    std::lock_guard<std::recursive_mutex> lock(mEditorViewMutex);
    // On false the caller's state is left untouched, so it needs a fallback of its own.
    if (!mEditorView)
        return false;
    state = mEditorView->GetEditorState();
    return true;
}

void IPlugAAX::ResizeOpenEditor(const EditorState& state)
{
    std::lock_guard<std::recursive_mutex> lock(mEditorViewMutex);
    if (mEditorView)
        mEditorView->ResizeEditor(state);
}

AAXViewSize IPlugAAX::GetEditorViewSize() const
{
    {
        // An open editor knows its window's size in pixels, screen scale included.
        std::lock_guard<std::recursive_mutex> lock(mEditorViewMutex);
        // The inner scope gives up the mutex before the fallback starts. A view that opens in
        // between is still picked up by GetOpenEditorState below.
        if (mEditorView)
            return mEditorView->GetViewSize();
    }
    const Config& config = GetConfig();
    EditorState state;
    if (!GetOpenEditorState(state))
        state = GetRememberedEditorState();
    // Zeros mean no size was ever remembered; a block from a damaged chunk is ignored as a whole.
    if (!IsUsableEditorState(state))
        return {config.plugWidth, config.plugHeight};

    // The limits apply to the unscaled sides and the scale comes afterwards, so a scaled view may
    // exceed the configured maximum. Where the limits allow it, 800 by 601 at scale 1.5 gives 1200
    // by 901, the fraction being cut off.
    const double scale = std::clamp(static_cast<double>(state.scale), kMinDrawScale, kMaxDrawScale);
    const int width = LimitEditorSide(state.width, config.plugMinWidth, config.plugMaxWidth);
    const int height = LimitEditorSide(state.height, config.plugMinHeight, config.plugMaxHeight);
    return {static_cast<int>(width * scale), static_cast<int>(height * scale)};
}

AAXResult IPlugAAX::GetNumberOfChunks(std::int32_t* numChunks) const
{
    if (!numChunks)
        return kAAXErrorNullArgument;
    *numChunks = 1;
    return kAAXSuccess;
}

AAXResult IPlugAAX::GetChunkIDFromIndex(std::int32_t index, std::int32_t* chunkID) const
{
    if (!chunkID)
        return kAAXErrorNullArgument;
    if (index != 0)
    {
        *chunkID = 0;
        return kAAXErrorInvalidChunkIndex;
    }
    *chunkID = StateChunkID();
    return kAAXSuccess;
}

AAXResult IPlugAAX::GetChunkSize(std::int32_t chunkID, std::uint32_t* size) const
{
    if (!size)
        return kAAXErrorNullArgument;
    *size = 0;
    if (chunkID != StateChunkID())
        return kAAXErrorInvalidChunkID;
    // The size is found by serialising the whole state and discarding the bytes. The lock ends
    // with this call, so the state may change before the host fetches the chunk; GetChunk
    // therefore checks the capacity again.
    const auto lock = LockWriters();
    ChunkBuffer state;
    if (!SaveState(state))
        return kAAXErrorOutOfMemory;
    *size = static_cast<std::uint32_t>(state.Size());
    return kAAXSuccess;
}

AAXResult IPlugAAX::GetChunk(std::int32_t chunkID, AAXChunk* chunk) const
{
    if (!chunk)
        return kAAXErrorNullArgument;
    if (chunkID != StateChunkID())
        return kAAXErrorInvalidChunkID;
    const auto lock = LockWriters();
    ChunkBuffer state;
    if (!SaveState(state))
    {
        chunk->size = 0;
        return kAAXErrorOutOfMemory;
    }
    const std::size_t count = static_cast<std::size_t>(state.Size());
    // A null data area is refused even for an empty state.
    if (!chunk->data || chunk->dataCapacity < count)
    {
        // A size field left standing would describe bytes that were never written.
        chunk->size = 0;
        return kAAXErrorChunkTooLarge;
    }
    if (count > 0)
        std::memcpy(chunk->data, state.GetData(), count);
    chunk->size = state.Size();
    return kAAXSuccess;
}

AAXResult IPlugAAX::SetChunk(std::int32_t chunkID, const AAXChunk* chunk)
{
    if (!chunk)
        return kAAXErrorNullArgument;
    if (chunkID != StateChunkID())
        return kAAXErrorInvalidChunkID;
    // The host's bytes are copied before the lock is taken, so a failed allocation changes nothing
    // and other writers wait only for the restore itself.
    ChunkBuffer state;
    if (!CopyReadableBytes(*chunk, state))
        return kAAXErrorOutOfMemory;
    // Every value the restore sets, announces and passes to the host stays together.
    const auto lock = LockWriters();
    RestoreState(state);
    return kAAXSuccess;
}

AAXResult IPlugAAX::CompareActiveChunk(const AAXChunk* chunk, bool* isEqual) const
{
    if (!chunk || !isEqual)
        return kAAXErrorNullArgument;
    if (chunk->chunkID != StateChunkID())
    {
        *isEqual = true;
        return kAAXSuccess;
    }
    ChunkBuffer stored;
    if (!CopyReadableBytes(*chunk, stored))
    {
        *isEqual = false;
        return kAAXErrorOutOfMemory;
    }
    // Held so that no parameter change slips in halfway through the comparison.
    const auto lock = LockWriters();
    *isEqual = CompareStoredState(stored);
    return kAAXSuccess;
}

} // namespace dyx
