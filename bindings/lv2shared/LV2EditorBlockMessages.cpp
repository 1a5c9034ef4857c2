/*
 * Translates between LV2 atoms and the editor block's width, height and scale. The constructor
 * maps each URI to its number once, so reading and writing afterwards only compare or emit
 * integers. Read checks the outer atom, walks the object's properties and then the tuple, using
 * AtomWithin before it looks into an atom and Next to step past it. The writers append to a forge
 * that must have been through InitForge and then been given a buffer; WriteSet and WriteAnswer
 * share one body and differ only in the object's type, which is why Read can take both the same
 * way.
 */
#include "bindings/lv2shared/LV2EditorBlockMessages.h"

#include "bindings/lv2shared/LV2URIs.h"

#include <lv2/patch/patch.h>

#include <cstring>

namespace dyx
{

namespace
{

// The atom at `at` if its header and body lie before `end`, else nullptr.
const LV2_Atom* AtomWithin(const std::uint8_t* at, const std::uint8_t* end)
{
    // The comparison is signed because `at` may already lie past `end`: Next rounds up to 8 bytes,
    // so a 4-byte body that ends the data unpadded leaves -4 bytes here, which must count as too
    // few.
    if (end - at < static_cast<std::ptrdiff_t>(sizeof(LV2_Atom)))
        return nullptr;
    const auto* atom = reinterpret_cast<const LV2_Atom*>(at);
    // The size is compared with what remains instead of being added to the pointer, so a huge
    // value cannot overflow.
    if (static_cast<std::size_t>(end - at) - sizeof(LV2_Atom) < atom->size)
        return nullptr;
    return atom;
}

const std::uint8_t* Next(const LV2_Atom* atom)
{
    return reinterpret_cast<const std::uint8_t*>(atom) + sizeof(LV2_Atom) + lv2_atom_pad_size(atom->size);
}

} // namespace

LV2EditorBlockMessages::LV2EditorBlockMessages(const LV2_URID_Map& map)
    : mEventTransfer(map.map(map.handle, LV2_ATOM__eventTransfer)),
      mSequence(map.map(map.handle, LV2_ATOM__Sequence)), mObject(map.map(map.handle, LV2_ATOM__Object)),
      mTuple(map.map(map.handle, LV2_ATOM__Tuple)), mInt(map.map(map.handle, LV2_ATOM__Int)),
      mFloat(map.map(map.handle, LV2_ATOM__Float)), mURID(map.map(map.handle, LV2_ATOM__URID)),
      mPatchGet(map.map(map.handle, LV2_PATCH__Get)), mPatchSet(map.map(map.handle, LV2_PATCH__Set)),
      mAnswer(map.map(map.handle, kLV2EditorBlockAnswerURI)),
      mPatchProperty(map.map(map.handle, LV2_PATCH__property)),
      mPatchValue(map.map(map.handle, LV2_PATCH__value)),
      mEditorBlock(map.map(map.handle, kLV2EditorBlockURI)), mMap(map)
{
}

void LV2EditorBlockMessages::InitForge(LV2_Atom_Forge& forge) const
{
    // Initialising leaves the forge without a buffer, so the caller sets one before the first
    // write.
    lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(&mMap));
}

LV2EditorBlockMessages::Kind LV2EditorBlockMessages::Read(const LV2_Atom* atom, std::uint32_t capacity,
                                                          EditorState& state) const
{
    if (!atom)
        return Kind::kOther;
    const auto* begin = reinterpret_cast<const std::uint8_t*>(atom);
    // The order matters: the header must be known to fit before type and size are read, and the
    // body must hold id and otype before otype is read below.
    if (!AtomWithin(begin, begin + capacity) || atom->type != mObject ||
        atom->size < sizeof(LV2_Atom_Object_Body))
        return Kind::kOther;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
    if (object->body.otype != mPatchGet && object->body.otype != mPatchSet && object->body.otype != mAnswer)
        return Kind::kOther;

    // The properties: a key, a context, then an atom each, padded to 8 bytes.
    const std::uint8_t* end = begin + sizeof(LV2_Atom) + atom->size;
    const std::uint8_t* at = begin + sizeof(LV2_Atom_Object);
    LV2_URID property = 0;
    const LV2_Atom* value = nullptr;
    // Key, context and the value's header take 16 bytes; a shorter remainder ends the walk.
    while (end - at >= static_cast<std::ptrdiff_t>(sizeof(LV2_Atom_Property_Body)))
    {
        const auto* body = reinterpret_cast<const LV2_Atom_Property_Body*>(at);
        const LV2_Atom* propertyValue = AtomWithin(at + 2 * sizeof(std::uint32_t), end);
        if (!propertyValue)
            return Kind::kOther;
        // Property and value are only collected here and judged after the loop, so they may come
        // in either order; of a repeated key the last one counts.
        if (body->key == mPatchProperty && propertyValue->type == mURID &&
            propertyValue->size >= sizeof(LV2_URID))
            std::memcpy(&property, propertyValue + 1, sizeof property);
        else if (body->key == mPatchValue)
            value = propertyValue;
        at = Next(propertyValue);
    }

    // A Get that names no property asks for everything, the block included.
    if (object->body.otype == mPatchGet)
        return property == 0 || property == mEditorBlock ? Kind::kGet : Kind::kOther;
    if (property != mEditorBlock || !value || value->type != mTuple)
        return Kind::kOther;

    // [Int width, Int height, Float scale], nothing more.
    const auto* tuple = reinterpret_cast<const std::uint8_t*>(value + 1);
    const std::uint8_t* tupleEnd = tuple + value->size;
    const LV2_URID types[3] = {mInt, mInt, mFloat};
    const LV2_Atom* items[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        items[i] = AtomWithin(tuple, tupleEnd);
        // The exact size of 4 is what allows the fixed-size copies below.
        if (!items[i] || items[i]->type != types[i] || items[i]->size != 4)
            return Kind::kOther;
        tuple = Next(items[i]);
    }
    // Only bytes left over are refused. Three items take 48 bytes padded; a sender that drops the
    // last padding gives 44, and `tuple` then stands 4 past the end, which is accepted.
    if (tuple < tupleEnd)
        return Kind::kOther;
    EditorState read;
    std::memcpy(&read.width, items[0] + 1, sizeof read.width);
    std::memcpy(&read.height, items[1] + 1, sizeof read.height);
    std::memcpy(&read.scale, items[2] + 1, sizeof read.scale);
    // The caller's state changes on this path alone; kOther and kGet leave it as it was.
    state = read;
    return Kind::kSet;
}

bool LV2EditorBlockMessages::WriteGet(LV2_Atom_Forge& forge) const
{
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_object(&forge, &frame, 0, mPatchGet))
        return false;
    const bool written =
        lv2_atom_forge_key(&forge, mPatchProperty) && lv2_atom_forge_urid(&forge, mEditorBlock);
    // Popped even after a failed write, because the forge holds a pointer to this local frame
    // until then.
    lv2_atom_forge_pop(&forge, &frame);
    return written;
}

bool LV2EditorBlockMessages::WriteSet(LV2_Atom_Forge& forge, const EditorState& state) const
{
    return WriteBlock(forge, mPatchSet, state);
}

bool LV2EditorBlockMessages::WriteAnswer(LV2_Atom_Forge& forge, const EditorState& state) const
{
    return WriteBlock(forge, mAnswer, state);
}

bool LV2EditorBlockMessages::WriteBlock(LV2_Atom_Forge& forge, LV2_URID type, const EditorState& state) const
{
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_object(&forge, &frame, 0, type))
        return false;
    // Stops at the first write that does not fit. The whole object takes 104 bytes: 16 of header,
    // 24 for the property, 8 for the value's key, 8 for the tuple's header and 48 for its items.
    bool written = lv2_atom_forge_key(&forge, mPatchProperty) && lv2_atom_forge_urid(&forge, mEditorBlock) &&
                   lv2_atom_forge_key(&forge, mPatchValue);
    if (written)
    {
        LV2_Atom_Forge_Frame tuple;
        written = lv2_atom_forge_tuple(&forge, &tuple) && lv2_atom_forge_int(&forge, state.width) &&
                  lv2_atom_forge_int(&forge, state.height) && lv2_atom_forge_float(&forge, state.scale);
        // Frames nest, so the tuple closes before the object around it.
        lv2_atom_forge_pop(&forge, &tuple);
    }
    lv2_atom_forge_pop(&forge, &frame);
    return written;
}

} // namespace dyx
