#pragma once

#include "bindings/lv2/LV2EnableFade.h"
#include "bindings/lv2/LV2InlineDisplay.h"
#include "bindings/lv2shared/LV2EditorBlockMessages.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "framework/HostBlock.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace dyx
{

class IPlugInstance;

// One plug-in instance as an LV2 host sees it. Thin: ports become the plug-in's own operations
// (parameter changes from the host, block entry, latency, the meter reading) and the state
// extension carries the plug-in's state chunk, the same bytes as everywhere else. The editor block
// of that chunk comes from the user interface over the control port (patch:Set) and goes back to it
// over the notify port when it asks (patch:Get) or a restore changed it.
//
// Threads: Run on the audio thread; Save, Restore (the bundle declares state:threadSafeRestore) and
// RenderInlineDisplay on any other thread, also while Run is busy; everything else never
// concurrently with Run.
class LV2Instance final : private BlockPieceListener
{
public:
    // Null when the plug-in cannot run at this rate or the instance cannot be made.
    static std::unique_ptr<LV2Instance> Create(LV2Variant variant, double sampleRate,
                                               const LV2_Feature* const* features);
    ~LV2Instance();
    LV2Instance(const LV2Instance&) = delete;
    LV2Instance& operator=(const LV2Instance&) = delete;

    const LV2PortLayout& Layout() const { return mLayout; }

    void ConnectPort(std::uint32_t port, void* data);
    void Activate();
    // Reads each control port once, changes only the parameters whose port value changed, renders
    // the block, then writes latency, meter and the readings in dB and publishes the inline
    // display's reading. Any block length; nothing grows here.
    void Run(std::uint32_t sampleCount);

    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle) const;
    LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The inline display's picture (the host's thread, also while Run is busy).
    LV2InlineDisplayImageSurface* RenderInlineDisplay(std::uint32_t maxWidth, std::uint32_t maxHeight);

private:
    LV2Instance(LV2Variant variant, double sampleRate, std::unique_ptr<IPlugInstance> plug);
    // The enabled port's parameter as stored (the port, or a restored chunk): 1 runs the chain.
    bool EnabledInState() const;
    void ReadFeatures(const LV2_Feature* const* features);
    void ReadControlPorts();
    void ReadEditorMessages();
    void RenderAudio(std::uint32_t sampleCount);
    // The enable fade on each piece the block entry cuts: the input kept before the chain reads it,
    // the output mixed once the chain wrote it.
    void BeforePiece(const HostBlock& block, int offset, int frames) override;
    void AfterPiece(const HostBlock& block, int offset, int frames) override;
    void WriteOutputPorts();
    // The readings in dB and the inline display's picture (LV2InstanceReadings.cpp): the input's
    // peak is taken before the chain runs, since a host may process in place.
    void HearInputLevel(std::uint32_t sampleCount);
    void WriteReadings(std::uint32_t sampleCount);
    void WriteEditorMessages();
    // Needs a buffer of at least sizeof(LV2_Atom_Sequence).
    void WriteEmptySequence(LV2_Atom_Sequence& out) const;

    std::unique_ptr<IPlugInstance> mPlug;
    LV2PortLayout mLayout;
    std::vector<void*> mPorts; // the host's buffers by port index; null until connected
    // The control inputs that carry parameters, in port order, with the value each had when last
    // read: a parameter changes only when its port's value differs, so a restored state stays until
    // the host moves the port. Kept apart so that the per-block read walks only these.
    struct ParameterInput
    {
        const float* value; // the host's buffer; null until connected
        float last;
        int paramIdx;
    };
    std::vector<ParameterInput> mParameterInputs;
    std::vector<int> mParameterInputOfPort; // by port index; -1 for the other ports
    // The enabled port's fade; the chain itself never stops for it.
    LV2EnableFade mEnableFade;
    // Set at instantiation and activation: the first block starts at rest where the port says
    // (there is nothing heard yet to fade from).
    bool mFadeStartsAtRest = true;
    // The enabled port as the block being rendered read it.
    bool mBlockEnabled = true;

    LV2_URID mChunkKey = 0;      // 0: the host maps no URIs, so there is no state
    LV2_URID mChunkType = 0;     // atom:Chunk
    int mHostMaxBlockLength = 0; // from the host's options; 0 when it named none

    // The editor block's messages; none when the host maps no URIs.
    std::optional<LV2EditorBlockMessages> mEditorMessages;
    LV2_Atom_Forge mForge{};
    // The user interface asked for the block (audio thread only), or a restore changed it (set on
    // the restoring thread, taken by the audio thread).
    bool mEditorBlockAsked = false;
    std::atomic<bool> mEditorBlockRestored{false};

    float mInputPeak = 0.f; // of the block being run
    std::unique_ptr<LV2InlineDisplay> mInlineDisplay;
};

} // namespace dyx
