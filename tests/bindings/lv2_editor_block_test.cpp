// The editor block between the LV2 user interface and the plug-in: patch:Set on the control port
// is kept for the state chunk, patch:Get and a restore are answered on the notify port, malformed
// messages change nothing, and run() stays free of allocations with the atom ports connected.

#include "bindings/lv2shared/LV2EditorBlockMessages.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "plugin/DYX.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LV2TestHost.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <climits>
#include <cstring>
#include <limits>
#include <vector>

namespace dyx::test
{

namespace
{

using EditorState = IEditorDelegate::EditorState;

// The editor block at the start of a state chunk.
EditorState BlockOf(const std::vector<std::uint8_t>& chunk)
{
    EditorState block;
    if (chunk.size() >= 12)
    {
        std::memcpy(&block.width, chunk.data(), 4);
        std::memcpy(&block.height, chunk.data() + 4, 4);
        std::memcpy(&block.scale, chunk.data() + 8, 4);
    }
    return block;
}

// One instance with its atom ports connected to buffers of the test's own; the control port's
// sequence is filled with whatever the test writes before each run.
class LV2EditorBlock : public ::testing::Test
{
protected:
    LV2EditorBlock()
        : instance(host, kLV2StereoURI), layout(LV2Variant::kStereo, dyx), messages(*host.MapFeature())
    {
        audio.assign(5, std::vector<float>(kFrames, 0.f));
        inputs = {audio[0].data(), audio[1].data(), audio[2].data()};
        outputs = {audio[3].data(), audio[4].data()};
        lilv_instance_connect_port(instance.Raw(), static_cast<uint32_t>(layout.EditorInputPort()),
                                   control.data());
        lilv_instance_connect_port(instance.Raw(), static_cast<uint32_t>(layout.EditorOutputPort()),
                                   notify.data());
        messages.InitForge(forge);
        StartControlSequence();
    }

    void StartControlSequence()
    {
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(control.data()),
                                  control.size() * sizeof(std::uint64_t));
        lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
    }

    // Appends an event at frame 0: the object written by `write`, or raw bytes.
    template <typename Write> void Send(Write write)
    {
        lv2_atom_forge_frame_time(&forge, 0);
        write(forge);
    }

    // One block: the control sequence as written so far, the notify port with its full capacity.
    // Afterwards the control sequence is empty again.
    void RunBlock()
    {
        lv2_atom_forge_pop(&forge, &sequenceFrame);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        out->atom.type = 0;
        out->atom.size = static_cast<uint32_t>(notify.size() * sizeof(std::uint64_t));
        instance.Run(inputs, outputs, kFrames);
        StartControlSequence();
    }

    // The Set messages the last block wrote on the notify port.
    std::vector<EditorState> Announced()
    {
        std::vector<EditorState> blocks;
        const auto* out = reinterpret_cast<const LV2_Atom_Sequence*>(notify.data());
        if (out->atom.type != host.Map(LV2_ATOM__Sequence))
            return blocks;
        LV2_ATOM_SEQUENCE_FOREACH(out, event)
        {
            // Hosts take every patch:Set on the notify port for one of their own parameters (Ardour
            // warns about an unknown property): the plug-in answers with an object of its own type.
            if (event->body.type == host.Map(LV2_ATOM__Object))
            {
                EXPECT_NE(reinterpret_cast<const LV2_Atom_Object*>(&event->body)->body.otype,
                          host.Map(LV2_PATCH__Set));
            }
            EditorState block;
            if (messages.Read(&event->body, lv2_atom_total_size(&event->body), block) ==
                LV2EditorBlockMessages::Kind::kSet)
                blocks.push_back(block);
        }
        return blocks;
    }

    static constexpr uint32_t kFrames = 64;
    LV2TestHost host;
    LV2TestInstance instance;
    const DYX dyx;
    const LV2PortLayout layout;
    const LV2EditorBlockMessages messages;
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame sequenceFrame{};
    std::vector<std::uint64_t> control = std::vector<std::uint64_t>(512);
    std::vector<std::uint64_t> notify = std::vector<std::uint64_t>(512);
    std::vector<std::vector<float>> audio;
    // Made once: the counted blocks allocate nothing of the test's own either.
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
};

bool operator==(const EditorState& a, const EditorState& b)
{
    return a.width == b.width && a.height == b.height && a.scale == b.scale;
}

} // namespace

TEST_F(LV2EditorBlock, ASetFromTheUserInterfaceIsWhatTheStateChunkStores)
{
    ASSERT_TRUE(instance.Valid());
    Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 1.5f}); });
    RunBlock();
    EXPECT_TRUE(Announced().empty());
    EXPECT_TRUE(BlockOf(instance.SaveChunk()) == (EditorState{955, 258, 1.5f}));

    // The last of several in one block wins.
    Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 0.75f}); });
    Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 2.f}); });
    RunBlock();
    EXPECT_TRUE(BlockOf(instance.SaveChunk()) == (EditorState{955, 258, 2.f}));
}

TEST_F(LV2EditorBlock, ABlockTheEditorNeverWritesIsIgnoredAsAWhole)
{
    ASSERT_TRUE(instance.Valid());
    Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 1.5f}); });
    RunBlock();
    struct Case
    {
        EditorState block;
        EditorState stored; // what the chunk holds afterwards
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{-1, -1, -1.f}, {955, 258, 1.5f}},
        {{INT_MAX, INT_MAX, inf}, {955, 258, 1.5f}},
        {{0, 0, nan}, {955, 258, 1.5f}},
        {{477, 516, 1.f}, {955, 258, 1.5f}},   // the aspect broken
        {{1910, 516, 1.f}, {955, 258, 1.5f}},  // the panel's aspect, not its size
        {{955, 258, 2.01f}, {955, 258, 1.5f}}, // beyond the largest scale
        {{955, 258, 0.49f}, {955, 258, 1.5f}}, // below the smallest
        {{955, 258, -inf}, {955, 258, 1.5f}},
        {{955, 258, 0.5f}, {955, 258, 0.5f}}, // the limits themselves are the editor's
        {{955, 258, 2.f}, {955, 258, 2.f}},
        {{0, 0, 0.f}, {0, 0, 0.f}}, // "not set" is a block of its own
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.block.width << " x " << c.block.height << " at " << c.block.scale);
        Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, c.block); });
        Send([&](LV2_Atom_Forge& f) { messages.WriteGet(f); });
        RunBlock();
        EXPECT_TRUE(BlockOf(instance.SaveChunk()) == c.stored);
        ASSERT_EQ(Announced().size(), 1u);
        EXPECT_TRUE(Announced()[0] == c.stored);
        // Back to a usable block for the next case.
        Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 1.5f}); });
        RunBlock();
    }
}

TEST_F(LV2EditorBlock, ANotifyBufferOfAnySizeHoldsAValidSequence)
{
    ASSERT_TRUE(instance.Valid());
    Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 1.5f}); });
    RunBlock();
    const LV2_URID sequenceType = host.Map(LV2_ATOM__Sequence);
    constexpr std::uint8_t kCanary = 0xA5;
    std::uint32_t firstAnswered = 0;
    for (std::uint32_t capacity = 8; capacity <= 136; capacity += 4)
    {
        SCOPED_TRACE(testing::Message() << capacity << " bytes");
        Send([&](LV2_Atom_Forge& f) { messages.WriteGet(f); });
        lv2_atom_forge_pop(&forge, &sequenceFrame);
        auto* bytes = reinterpret_cast<std::uint8_t*>(notify.data());
        std::memset(bytes, kCanary, notify.size() * sizeof(std::uint64_t));
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        out->atom.type = 0;
        out->atom.size = capacity;
        instance.Run(inputs, outputs, kFrames);
        StartControlSequence();

        // Nothing written past the buffer the host gave.
        for (std::size_t i = capacity; i < capacity + 64; ++i)
            ASSERT_EQ(bytes[i], kCanary) << "byte " << i;
        EXPECT_EQ(out->atom.type, sequenceType);
        if (capacity < sizeof(LV2_Atom_Sequence))
        {
            EXPECT_EQ(out->atom.size, 0u); // a header without a body: no events
            continue;
        }
        ASSERT_GE(out->atom.size, sizeof(LV2_Atom_Sequence_Body));
        ASSERT_LE(sizeof(LV2_Atom) + out->atom.size, capacity);
        // Every event lies within the sequence and is a whole answer.
        std::size_t events = 0;
        LV2_ATOM_SEQUENCE_FOREACH(out, event)
        {
            const auto* end =
                reinterpret_cast<const std::uint8_t*>(&event->body) + lv2_atom_total_size(&event->body);
            ASSERT_LE(end, reinterpret_cast<const std::uint8_t*>(&out->body) + out->atom.size);
            EditorState block;
            EXPECT_EQ(messages.Read(&event->body, lv2_atom_total_size(&event->body), block),
                      LV2EditorBlockMessages::Kind::kSet);
            ++events;
        }
        // Until the buffer holds the whole answer it waits; from the first size that holds it on, every
        // larger one gets it.
        EXPECT_LE(events, 1u);
        if (firstAnswered == 0 && events == 1)
            firstAnswered = capacity;
        EXPECT_EQ(events, firstAnswered != 0 ? 1u : 0u);
        if (events == 1)
        {
            RunBlock(); // answered: nothing more to say
            EXPECT_TRUE(Announced().empty());
        }
    }
    // What the port declares it needs is room enough.
    EXPECT_GT(firstAnswered, 0u);
    EXPECT_LE(firstAnswered, LV2EditorBlockMessages::kNotifyBufferBytes);
}

TEST_F(LV2EditorBlock, AGetIsAnsweredOnceWithTheBlockAndARestoreIsAnnounced)
{
    ASSERT_TRUE(instance.Valid());
    RunBlock();
    EXPECT_TRUE(Announced().empty());

    // Nothing stored yet: the answer is the empty block, which leaves the editor at its default.
    Send([&](LV2_Atom_Forge& f) { messages.WriteGet(f); });
    RunBlock();
    ASSERT_EQ(Announced().size(), 1u);
    EXPECT_TRUE(Announced()[0] == (EditorState{0, 0, 0.f}));
    RunBlock();
    EXPECT_TRUE(Announced().empty());

    // A restored chunk's block reaches an open user interface with the next block.
    std::vector<std::uint8_t> chunk = instance.SaveChunk();
    const EditorState stored{955, 258, 1.25f};
    std::memcpy(chunk.data(), &stored.width, 4);
    std::memcpy(chunk.data() + 4, &stored.height, 4);
    std::memcpy(chunk.data() + 8, &stored.scale, 4);
    ASSERT_EQ(instance.RestoreChunk(chunk), LV2_STATE_SUCCESS);
    RunBlock();
    ASSERT_EQ(Announced().size(), 1u);
    EXPECT_TRUE(Announced()[0] == stored);
    RunBlock();
    EXPECT_TRUE(Announced().empty());
}

TEST_F(LV2EditorBlock, MessagesOfOtherShapesChangeNothing)
{
    ASSERT_TRUE(instance.Valid());
    Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 1.5f}); });
    RunBlock();

    const LV2_URID set = host.Map(LV2_PATCH__Set);
    const LV2_URID property = host.Map(LV2_PATCH__property);
    const LV2_URID value = host.Map(LV2_PATCH__value);
    const LV2_URID block = host.Map(kLV2EditorBlockURI);
    const auto setWith = [&](LV2_URID propertyURID, auto writeValue)
    {
        return [&, propertyURID, writeValue](LV2_Atom_Forge& f)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object(&f, &object, 0, set);
            lv2_atom_forge_key(&f, property);
            lv2_atom_forge_urid(&f, propertyURID);
            lv2_atom_forge_key(&f, value);
            writeValue(f);
            lv2_atom_forge_pop(&f, &object);
        };
    };
    const auto tuple = [](auto... items)
    {
        return [=](LV2_Atom_Forge& f)
        {
            LV2_Atom_Forge_Frame frame;
            lv2_atom_forge_tuple(&f, &frame);
            (items(f), ...);
            lv2_atom_forge_pop(&f, &frame);
        };
    };
    const auto i = [](int v) { return [v](LV2_Atom_Forge& f) { lv2_atom_forge_int(&f, v); }; };
    const auto x = [](float v) { return [v](LV2_Atom_Forge& f) { lv2_atom_forge_float(&f, v); }; };
    const auto d = [](double v) { return [v](LV2_Atom_Forge& f) { lv2_atom_forge_double(&f, v); }; };

    // Another property, a value of another shape, too few or too many items, no object at all.
    Send(setWith(host.Map("http://quenrith.com/lv2/dyx#other"), tuple(i(1), i(2), x(1.f))));
    Send(setWith(block, tuple(i(1), i(2))));
    Send(setWith(block, tuple(i(1), i(2), x(1.f), i(4))));
    Send(setWith(block, tuple(i(1), i(2), d(1.))));
    Send(setWith(block, tuple(x(1.f), i(2), x(1.f))));
    Send(setWith(block, i(7)));
    Send([&](LV2_Atom_Forge& f) { lv2_atom_forge_int(&f, 42); });
    RunBlock();
    EXPECT_TRUE(Announced().empty());
    EXPECT_TRUE(BlockOf(instance.SaveChunk()) == (EditorState{955, 258, 1.5f}));
}

TEST_F(LV2EditorBlock, ReadingRefusesWhatReachesPastTheBytesHandedOver)
{
    alignas(8) std::uint8_t bytes[128] = {};
    LV2_Atom_Forge f;
    messages.InitForge(f);
    lv2_atom_forge_set_buffer(&f, bytes, sizeof bytes);
    ASSERT_TRUE(messages.WriteSet(f, {955, 258, 1.5f}));
    const auto* atom = reinterpret_cast<const LV2_Atom*>(bytes);
    const std::uint32_t whole = lv2_atom_total_size(atom);
    EditorState read;
    EXPECT_EQ(messages.Read(atom, whole, read), LV2EditorBlockMessages::Kind::kSet);
    EXPECT_TRUE(read == (EditorState{955, 258, 1.5f}));
    for (const std::uint32_t shorter : {0u, 4u, 8u, 16u, whole - 8, whole - 1})
    {
        EditorState untouched{1, 2, 3.f};
        EXPECT_EQ(messages.Read(atom, shorter, untouched), LV2EditorBlockMessages::Kind::kOther) << shorter;
        EXPECT_TRUE(untouched == (EditorState{1, 2, 3.f}));
    }
    // An inner size that claims more than the outer one holds.
    auto* object = reinterpret_cast<LV2_Atom_Object*>(bytes);
    auto* firstValue =
        reinterpret_cast<LV2_Atom*>(bytes + sizeof(LV2_Atom_Object) + 2 * sizeof(std::uint32_t));
    firstValue->size = 1000;
    EXPECT_EQ(messages.Read(&object->atom, whole, read), LV2EditorBlockMessages::Kind::kOther);
}

TEST_F(LV2EditorBlock, RunWithTheAtomPortsNeitherAllocatesNorLocks)
{
    ASSERT_TRUE(instance.Valid());
    RunBlock();
    // A restore (on a host thread, which may allocate) to be announced by the next block.
    ASSERT_EQ(instance.RestoreChunk(instance.SaveChunk()), LV2_STATE_SUCCESS);
    std::size_t announced = 0;
    AllocationCounter counter;
    for (int n = 0; n < 50; ++n)
    {
        Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 0.5f + 0.02f * n}); });
        Send([&](LV2_Atom_Forge& f) { messages.WriteGet(f); });
        RunBlock();
        const auto* out = reinterpret_cast<const LV2_Atom_Sequence*>(notify.data());
        announced += out->atom.size > sizeof(LV2_Atom_Sequence_Body);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(announced, 50u);
}

TEST_F(LV2EditorBlock, ANotifyBufferTooSmallForTheAnswerKeepsItForTheNextBlock)
{
    ASSERT_TRUE(instance.Valid());
    Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 1.5f}); });
    Send([&](LV2_Atom_Forge& f) { messages.WriteGet(f); });
    lv2_atom_forge_pop(&forge, &sequenceFrame);
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
    out->atom.size = 40; // a sequence header and a bit: no room for the answer
    instance.Run(inputs, outputs, kFrames);
    StartControlSequence();
    EXPECT_TRUE(Announced().empty());
    RunBlock();
    ASSERT_EQ(Announced().size(), 1u);
    EXPECT_TRUE(Announced()[0] == (EditorState{955, 258, 1.5f}));
}

TEST_F(LV2EditorBlock, SequencesOnlyFourByteAlignedAreReadAndWritten)
{
    // Some hosts (jalv) hand over atom buffers 4 bytes past an 8-byte boundary. The messages must
    // still arrive and the answer still be written; the sanitizer build sees any 64-bit field read
    // in place there.
    ASSERT_TRUE(instance.Valid());
    Send([&](LV2_Atom_Forge& f) { messages.WriteSet(f, {955, 258, 1.75f}); });
    Send([&](LV2_Atom_Forge& f) { messages.WriteGet(f); });
    lv2_atom_forge_pop(&forge, &sequenceFrame);
    const std::size_t sequenceBytes = sizeof(LV2_Atom) + reinterpret_cast<LV2_Atom*>(control.data())->size;

    std::vector<std::uint64_t> shiftedControl(control.size() + 1);
    std::vector<std::uint64_t> shiftedNotify(notify.size() + 1);
    auto* controlAt = reinterpret_cast<std::uint8_t*>(shiftedControl.data()) + 4;
    auto* notifyAt = reinterpret_cast<std::uint8_t*>(shiftedNotify.data()) + 4;
    std::memcpy(controlAt, control.data(), sequenceBytes);
    const LV2_Atom capacity{static_cast<uint32_t>(notify.size() * sizeof(std::uint64_t)), 0};
    std::memcpy(notifyAt, &capacity, sizeof capacity);
    lilv_instance_connect_port(instance.Raw(), static_cast<uint32_t>(layout.EditorInputPort()), controlAt);
    lilv_instance_connect_port(instance.Raw(), static_cast<uint32_t>(layout.EditorOutputPort()), notifyAt);
    instance.Run(inputs, outputs, kFrames);

    EXPECT_TRUE(BlockOf(instance.SaveChunk()) == (EditorState{955, 258, 1.75f}));
    // Read back where the test can walk it in place.
    std::memcpy(notify.data(), notifyAt, notify.size() * sizeof(std::uint64_t));
    ASSERT_EQ(Announced().size(), 1u);
    EXPECT_TRUE(Announced()[0] == (EditorState{955, 258, 1.75f}));
}

} // namespace dyx::test
