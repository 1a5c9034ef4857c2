#include "bindings/lv2/LV2Instance.h"

#include "bindings/lv2shared/LV2Features.h"
#include "bindings/lv2shared/LV2PortValue.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "framework/EditorBlockRule.h"
#include "framework/PlugFactory.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace dyx
{

std::unique_ptr<LV2Instance> LV2Instance::Create(LV2Variant variant, double sampleRate,
                                                 const LV2_Feature* const* features)
{
    std::unique_ptr<IPlugInstance> plug = MakePlugInstance(InstanceInfo{});
    if (!plug || !plug->IsSampleRateSupported(sampleRate))
        return nullptr;

    std::unique_ptr<LV2Instance> instance(new LV2Instance(variant, sampleRate, std::move(plug)));
    instance->ReadFeatures(features);
    instance->mInlineDisplay =
        std::make_unique<LV2InlineDisplay>(static_cast<const LV2InlineDisplayQueueDraw*>(
                                               FindLV2Feature(features, kLV2InlineDisplayQueueDrawURI)),
                                           sampleRate);
    // Every buffer is sized here, off the audio thread: for the host's promised maximum, or for a
    // generous length when it promises none. Longer blocks are still processed, in slices. The
    // cached values already hold the parameters' defaults (the constructor announced them).
    instance->mPlug->PrepareToPlay(sampleRate, instance->mHostMaxBlockLength > 0
                                                   ? instance->mHostMaxBlockLength
                                                   : IPlugProcessor::kMaxBlockLength);
    return instance;
}

LV2Instance::LV2Instance(LV2Variant variant, double sampleRate, std::unique_ptr<IPlugInstance> plug)
    : mPlug(std::move(plug)), mLayout(variant, *mPlug),
      mPorts(static_cast<std::size_t>(mLayout.PortCount()), nullptr),
      mParameterInputOfPort(static_cast<std::size_t>(mLayout.PortCount()), -1),
      mEnableFade(mLayout.MainChannels(), sampleRate, EnabledInState())
{
    // LV2 asks a plug-in with an enabled port to switch without a click: the binding fades, so the
    // chain runs whatever the port says and its latency never depends on it.
    mPlug->SetBypassSwitchesChain(false);
    const std::vector<LV2PortLayout::Port>& ports = mLayout.Ports();
    for (std::size_t p = 0; p < ports.size(); ++p)
    {
        if (ports[p].kind != LV2PortLayout::PortKind::kParameter)
            continue;
        mParameterInputOfPort[p] = static_cast<int>(mParameterInputs.size());
        mParameterInputs.push_back({nullptr, 0.f, ports[p].paramIdx});
    }
    // A host that leaves a port at its default changes nothing; one that sets another value does.
    for (const LV2PortLayout::Port& port : ports)
    {
        if (port.kind == LV2PortLayout::PortKind::kParameter)
            mParameterInputs[static_cast<std::size_t>(mParameterInputOfPort[static_cast<std::size_t>(
                                 mLayout.ParameterPort(port.paramIdx))])]
                .last = static_cast<float>(mPlug->GetParam(port.paramIdx)->GetValue());
    }
}

LV2Instance::~LV2Instance() = default;

void LV2Instance::ReadFeatures(const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*>(FindLV2Feature(features, LV2_URID__map));
    if (!map || !map->map)
        return;
    mChunkKey = map->map(map->handle, kLV2StateKeyURI);
    mChunkType = map->map(map->handle, LV2_ATOM__Chunk);
    mEditorMessages.emplace(*map);
    mEditorMessages->InitForge(mForge);

    const auto* options =
        static_cast<const LV2_Options_Option*>(FindLV2Feature(features, LV2_OPTIONS__options));
    const LV2_URID maxBlock = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
    for (const LV2_Options_Option* o = options; o && o->key; ++o)
    {
        if (o->context == LV2_OPTIONS_INSTANCE && o->key == maxBlock && o->type == atomInt &&
            o->size == sizeof(std::int32_t) && o->value)
        {
            std::int32_t frames = 0;
            std::memcpy(&frames, o->value, sizeof frames);
            mHostMaxBlockLength = std::max(frames, 0);
        }
    }
}

void LV2Instance::ConnectPort(std::uint32_t port, void* data)
{
    if (port >= mPorts.size())
        return;
    mPorts[port] = data;
    if (const int input = mParameterInputOfPort[port]; input >= 0)
        mParameterInputs[static_cast<std::size_t>(input)].value = static_cast<const float*>(data);
}

void LV2Instance::Activate()
{
    // A host re-activates (on a relocation, before an export) to hear the same audio as from a new
    // instance: nothing from before may remain.
    mPlug->ForgetProcessingHistory();
    mFadeStartsAtRest = true;
}

bool LV2Instance::EnabledInState() const
{
    const IParam* enable = mPlug->GetParam(mPlug->HostEnableParamIdx());
    return !enable || enable->GetValue() != 0.;
}

void LV2Instance::Run(std::uint32_t sampleCount)
{
    ReadControlPorts();
    ReadEditorMessages();
    HearInputLevel(sampleCount);
    RenderAudio(sampleCount);
    WriteOutputPorts();
    WriteReadings(sampleCount);
    WriteEditorMessages();
}

void LV2Instance::ReadControlPorts()
{
    for (ParameterInput& input : mParameterInputs)
    {
        if (!input.value)
            continue;
        const float value = *input.value;
        // The same bits as last time is the usual case, told by one integer comparison.
        if (std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(input.last))
            continue;
        // A NaN says nothing about what the user wants; the parameter keeps its value.
        if (std::isnan(value) || value == input.last)
            continue;
        input.last = value;
        mPlug->ChangeParam(input.paramIdx, ParamValue::Real(RealFromPortValue(value)), ParamSource::kHost);
    }
}

void LV2Instance::ReadEditorMessages()
{
    const auto* in =
        static_cast<const LV2_Atom_Sequence*>(mPorts[static_cast<std::size_t>(mLayout.EditorInputPort())]);
    if (!in || !mEditorMessages || in->atom.type != mEditorMessages->Sequence() ||
        in->atom.size < sizeof(LV2_Atom_Sequence_Body))
        return;
    // Walked by hand, not with the atom headers' iteration macros: some hosts (jalv among them)
    // hand over a sequence that is only 4-byte aligned, so an event's 64-bit time stamp is never
    // read in place. Each event is bounded by the sequence: a body may not reach past it.
    const auto* events = reinterpret_cast<const std::uint8_t*>(&in->body);
    const std::size_t size = in->atom.size;
    std::size_t at = sizeof(LV2_Atom_Sequence_Body);
    while (size - at >= sizeof(LV2_Atom_Event))
    {
        LV2_Atom eventBody;
        std::memcpy(&eventBody, events + at + offsetof(LV2_Atom_Event, body), sizeof eventBody);
        const std::size_t bodyStart = at + offsetof(LV2_Atom_Event, body);
        const auto* body = reinterpret_cast<const LV2_Atom*>(events + bodyStart);
        IEditorDelegate::EditorState state;
        switch (mEditorMessages->Read(body, static_cast<std::uint32_t>(size - bodyStart), state))
        {
        case LV2EditorBlockMessages::Kind::kGet:
            mEditorBlockAsked = true;
            break;
        case LV2EditorBlockMessages::Kind::kSet:
            // Only a block the editor could have written (or "not set") is kept; any other is
            // ignored as a whole, so that the chunk never stores it and no editor opens at it.
            // Three relaxed words, read by Save on any thread.
            if (ClassifyEditorBlock(state.width, state.height, state.scale, mPlug->GetConfig()) !=
                EditorBlockKind::kForeign)
                mPlug->RememberEditorState(state);
            break;
        case LV2EditorBlockMessages::Kind::kOther:
            break;
        }
        const std::size_t next = bodyStart + sizeof(LV2_Atom) + lv2_atom_pad_size(eventBody.size);
        if (next > size || next <= at)
            break;
        at = next;
    }
}

void LV2Instance::RenderAudio(std::uint32_t sampleCount)
{
    const int channels = mLayout.MainChannels();
    // A port's buffer from frame `offset` on; null while the host left the port unconnected.
    const auto buffer = [this](int port, std::uint32_t offset)
    {
        auto* data = static_cast<float*>(mPorts[static_cast<std::size_t>(port)]);
        return data ? data + offset : nullptr;
    };
    mBlockEnabled = EnabledInState();
    if (mFadeStartsAtRest)
    {
        mEnableFade.Reset(mBlockEnabled);
        mFadeStartsAtRest = false;
    }

    // Host inputs in the order the block entry expects: the main channels, then the side-chain.
    const float* inputs[3] = {};
    float* outputs[2] = {};
    HostBlock block;
    block.inputs = inputs;
    block.nInputs = channels + 1;
    block.outputs = outputs;
    block.nOutputs = channels;
    block.inputChannels = channels;
    block.outputChannels = channels;
    // An unconnected side-chain port is no side-chain source: its slot reads silence.
    block.sidechainIndex = buffer(mLayout.SidechainPort(), 0) ? channels : 0;
    block.pieces = this;
    // The block entry cuts the block into pieces (and the fade follows them); only a count beyond
    // what the entry's frame count holds is handed over in parts.
    constexpr std::uint32_t kMaxEntryFrames = 1u << 30;
    std::uint32_t done = 0;
    do
    {
        for (int c = 0; c < channels; ++c)
        {
            inputs[c] = buffer(mLayout.MainInputPort(c), done);
            outputs[c] = buffer(mLayout.OutputPort(c), done);
        }
        inputs[channels] = buffer(mLayout.SidechainPort(), done);
        const std::uint32_t frames = std::min(sampleCount - done, kMaxEntryFrames);
        block.frames = static_cast<int>(frames);
        mPlug->ProcessBuffers(block);
        done += frames;
    } while (done < sampleCount);
}

void LV2Instance::BeforePiece(const HostBlock& block, int offset, int frames)
{
    mEnableFade.Keep(block.inputs, offset, frames);
}

void LV2Instance::AfterPiece(const HostBlock& block, int offset, int frames)
{
    // The chain reports the latency its piece ran with at the piece's end.
    mEnableFade.Mix(block.outputs, offset, frames, mPlug->GetLatency(), mBlockEnabled);
}

void LV2Instance::WriteOutputPorts()
{
    if (auto* latency = static_cast<float*>(mPorts[static_cast<std::size_t>(mLayout.LatencyPort())]))
        *latency = static_cast<float>(mPlug->GetLatency());
    if (auto* meter = static_cast<float*>(mPorts[static_cast<std::size_t>(mLayout.MeterPort())]))
        // The needle comes to rest with the fade to the dry signal, as when the chain is off.
        *meter = static_cast<float>(mPlug->MeterReadingForEditor() * mEnableFade.Weight());
}

void LV2Instance::WriteEmptySequence(LV2_Atom_Sequence& out) const
{
    // Nothing to say, in a form every host reads.
    out.atom.size = sizeof(LV2_Atom_Sequence_Body);
    if (mEditorMessages)
        out.atom.type = mEditorMessages->Sequence();
    out.body.unit = 0;
    out.body.pad = 0;
}

void LV2Instance::WriteEditorMessages()
{
    auto* out = static_cast<LV2_Atom_Sequence*>(mPorts[static_cast<std::size_t>(mLayout.EditorOutputPort())]);
    if (!out)
        return;
    // The host put the buffer's capacity into the header (taken as the whole buffer, to be safe
    // with hosts that count the header in it).
    const std::uint32_t capacity = out->atom.size;
    if (capacity < sizeof(LV2_Atom))
        return; // not even room for a header; nothing can be written
    if (capacity < sizeof(LV2_Atom_Sequence))
    {
        // Room for the header alone: a sequence without a body holds no events.
        out->atom.size = 0;
        if (mEditorMessages)
            out->atom.type = mEditorMessages->Sequence();
        return;
    }
    if (!mEditorMessages)
    {
        WriteEmptySequence(*out);
        return;
    }
    lv2_atom_forge_set_buffer(&mForge, reinterpret_cast<std::uint8_t*>(out), capacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&mForge, &sequence, 0);
    const bool restored = mEditorBlockRestored.exchange(false, std::memory_order_acquire);
    if (mEditorBlockAsked || restored)
    {
        const bool sent = lv2_atom_forge_frame_time(&mForge, 0) &&
                          mEditorMessages->WriteAnswer(mForge, mPlug->GetRememberedEditorState());
        // A buffer too small this time: try again with the next block.
        mEditorBlockAsked = !sent;
        if (!sent && restored)
            mEditorBlockRestored.store(true, std::memory_order_relaxed);
        if (!sent)
        {
            // The forge stopped inside the event: what it wrote is no event at all.
            WriteEmptySequence(*out);
            return;
        }
    }
    lv2_atom_forge_pop(&mForge, &sequence);
}

LV2_State_Status LV2Instance::Save(LV2_State_Store_Function store, LV2_State_Handle handle) const
{
    if (!mChunkKey)
        return LV2_STATE_ERR_NO_FEATURE;
    if (!store)
        return LV2_STATE_ERR_UNKNOWN;
    ChunkBuffer chunk;
    mPlug->SaveState(chunk);
    return store(handle, mChunkKey, chunk.GetData(), static_cast<std::size_t>(chunk.Size()), mChunkType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status LV2Instance::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (!mChunkKey)
        return LV2_STATE_ERR_NO_FEATURE;
    if (!retrieve)
        return LV2_STATE_ERR_UNKNOWN;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* data = retrieve(handle, mChunkKey, &size, &type, &flags);
    if (!data)
        return LV2_STATE_ERR_NO_PROPERTY;
    // Bytes of another type are not our chunk, whatever they hold: nothing changes.
    if (type != mChunkType)
        return LV2_STATE_ERR_BAD_TYPE;
    ChunkBuffer chunk;
    if (!chunk.PutBytes(static_cast<const std::uint8_t*>(data), size))
        return LV2_STATE_ERR_UNKNOWN;
    // The same restore as every host's: short chunks, long ones and odd values follow its rules.
    mPlug->RestoreState(chunk);
    // An open user interface takes the restored size and scale.
    mEditorBlockRestored.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}

} // namespace dyx
