#pragma once

#include "framework/IEditorDelegate.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

namespace dyx
{

// The editor block (width, height, draw scale) as it travels between the LV2 user interface and the
// plug-in over their atom ports: patch:Get asks for it, patch:Set of the property
// http://quenrith.com/lv2/dyx#editorBlock with a tuple [Int width, Int height, Float scale] carries
// it to the plug-in, and an object of the same shape but of DYX's own type (dyx#EditorBlockAnswer)
// carries it back: the property is the editor's business, not a parameter a host should show, and
// hosts read every patch:Set on the notify port as one of theirs. The plug-in keeps it for its state
// chunk; the interface reopens at it. Reading and writing
// allocate nothing and never trust a size they have not checked, so that the plug-in's run() can
// use them.
class LV2EditorBlockMessages
{
public:
    using EditorState = IEditorDelegate::EditorState;

    enum class Kind
    {
        kOther, // not ours, or malformed
        kGet,
        kSet,
    };

    // The notify buffer the plug-in's answer needs: a sequence holding one patch:Set of the block
    // takes under 128 bytes; 256 leaves room for any host's own counting of headers.
    static constexpr std::uint32_t kNotifyBufferBytes = 256;

    explicit LV2EditorBlockMessages(const LV2_URID_Map& map);

    // atom:eventTransfer, the protocol of atoms written to and from the user interface.
    LV2_URID EventTransfer() const { return mEventTransfer; }
    LV2_URID Sequence() const { return mSequence; }
    void InitForge(LV2_Atom_Forge& forge) const;

    // The atom's kind; for a Set, `state` receives the block. `capacity` bounds the atom's bytes
    // (header included) as the sender handed them over.
    Kind Read(const LV2_Atom* atom, std::uint32_t capacity, EditorState& state) const;
    // Each writes one object at the forge's position; false when the buffer was too small.
    bool WriteGet(LV2_Atom_Forge& forge) const;
    // From the user interface to the plug-in.
    bool WriteSet(LV2_Atom_Forge& forge, const EditorState& state) const;
    // From the plug-in to the user interface; Read takes it as a Set.
    bool WriteAnswer(LV2_Atom_Forge& forge, const EditorState& state) const;

private:
    bool WriteBlock(LV2_Atom_Forge& forge, LV2_URID type, const EditorState& state) const;

    LV2_URID mEventTransfer;
    LV2_URID mSequence;
    LV2_URID mObject;
    LV2_URID mTuple;
    LV2_URID mInt;
    LV2_URID mFloat;
    LV2_URID mURID;
    LV2_URID mPatchGet;
    LV2_URID mPatchSet;
    LV2_URID mAnswer;
    LV2_URID mPatchProperty;
    LV2_URID mPatchValue;
    LV2_URID mEditorBlock;
    // The forge's own table of atom types, filled from the same map.
    LV2_URID_Map mMap;
};

} // namespace dyx
