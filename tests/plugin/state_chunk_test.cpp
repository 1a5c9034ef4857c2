/*
 * Tests how plug-in state is written to a chunk of bytes, restored from it and compared with it. A
 * DYX chunk is a 12-byte editor block followed by one little-endian double per parameter. Helpers
 * build such chunks from a source instance and decode them on their own, and
 * ExpectedAfterRestoring predicts what a truncated one must leave behind. The tests go from
 * ChunkBuffer through the state of a DYX to the host-facing calls. RecordingPlugin then shows the
 * order of the hooks during a restore, and the last test saves on one thread while another
 * restores.
 */
#include "framework/ChunkBuffer.h"
#include "framework/aax/AAXChunk.h"
#include "framework/aax/AAXResult.h"
#include "framework/aax/IPlugAAX.h"
#include "plugin/DYX.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

using Bytes = std::vector<std::uint8_t>;
using Values = std::array<double, kNumParams>;
using EditorState = IEditorDelegate::EditorState;

// The same code identifies the chunk in its header and in the call's argument, and the host-facing
// calls are expected to check it.
constexpr std::int32_t kChunkID = FourCharCode("DYX1");
// Width and height as 32-bit integers and the scale as a float take 12 bytes, followed by 8 bytes
// for a parameter.
constexpr int kFullSize = 12 + 8 * kNumParams;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every value differs from its parameter's default and from the parameter's limited 0.0 where the
// range allows, so that each can be told apart after a restore.
constexpr Values kStored = {12.5, -7.25, 1.3, 333., 2., 150., 40., 2500., 2.5, -4.5, 0.25, 0., 1., 1., 1.};
// Differs from kStored at each listed index, so the value found after a restore tells whether it
// was read from the chunk or left alone.
constexpr Values kBefore = {30., 10., 0.7, 200., 3., 80., 75., 5000., -3., -8., 0.75, 1., 0., 0., 0.};

// Decoders written independently of ChunkBuffer, straight from the byte layout.
std::uint64_t ReadLittleEndian(const Bytes& bytes, std::size_t offset, int width)
{
    // Assembles the bytes from the lowest up: BB 03 00 00 gives 0xBB + 0x03 x 256 = 955. at()
    // throws when the chunk is too short, so a bad size ends the test instead of reading past the
    // vector. The width may be at most 8.
    std::uint64_t bits = 0;
    for (int i = 0; i < width; ++i)
        bits |= static_cast<std::uint64_t>(bytes.at(offset + i)) << (8 * i);
    return bits;
}

// Skips the editor block, so the value at index 2 starts at byte 12 + 16 = 28.
double StoredValue(const Bytes& bytes, int index)
{
    return std::bit_cast<double>(ReadLittleEndian(bytes, 12 + 8 * static_cast<std::size_t>(index), 8));
}

// Writes the raw bits into the chunk and so gets round the limits of SetValue, which lets tests
// store infinities, NaNs and out-of-range values.
void StoreValue(Bytes& bytes, int index, double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        bytes.at(12 + 8 * static_cast<std::size_t>(index) + i) = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::uint64_t Bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

// Sets the values without announcing them, so neither the cached values nor the change count
// moves. Tests rely on this to tell the effects of a restore from those of their own set-up.
void SetValues(IPluginBase& plugin, const Values& values)
{
    for (int i = 0; i < kNumParams; ++i)
        plugin.GetParam(i)->SetValue(values[i]);
}

Values GetValues(const IPluginBase& plugin)
{
    Values values{};
    // GetParam's null for an index outside the list is handled, not dereferenced: at -O3 GCC 12
    // otherwise follows that path into the atomic load and reports a false -Wstringop-overflow.
    for (int i = 0; i < kNumParams; ++i)
        if (const IParam* param = plugin.GetParam(i))
            values[i] = param->GetValue();
    return values;
}

// Asks for the size first and then fetches into an area of exactly that size, as a host would. The
// chunk's size field starts at 0, so the last check shows that GetChunk filled it in.
Bytes GetChunkBytes(const IPlugAAX& plugin)
{
    std::uint32_t size = 0;
    EXPECT_EQ(plugin.GetChunkSize(kChunkID, &size), kAAXSuccess);
    Bytes bytes(size);
    AAXChunk chunk{kChunkID, 0, bytes.data(), bytes.size()};
    EXPECT_EQ(plugin.GetChunk(kChunkID, &chunk), kAAXSuccess);
    EXPECT_EQ(chunk.size, static_cast<std::int32_t>(size));
    return bytes;
}

// Takes the bytes by value because the chunk needs a writable pointer. The ID goes into both the
// header and the argument, so a foreign one is foreign in both places.
AAXResult SetChunkBytes(IPlugAAX& plugin, Bytes bytes, std::int32_t chunkID = kChunkID)
{
    AAXChunk chunk{chunkID, static_cast<std::int32_t>(bytes.size()), bytes.data(), bytes.size()};
    return plugin.SetChunk(chunkID, &chunk);
}

// The result code says whether the comparison could be made, and the flag says how it came out.
// The flag starts as false, so a call that leaves it alone reads as different.
bool CompareChunkBytes(const IPlugAAX& plugin, Bytes bytes, std::int32_t chunkID = kChunkID)
{
    AAXChunk chunk{chunkID, static_cast<std::int32_t>(bytes.size()), bytes.data(), bytes.size()};
    bool equal = false;
    EXPECT_EQ(plugin.CompareActiveChunk(&chunk, &equal), kAAXSuccess);
    return equal;
}

ChunkBuffer BufferOf(const Bytes& bytes)
{
    ChunkBuffer buffer;
    EXPECT_TRUE(buffer.PutBytes(bytes.data(), bytes.size()));
    return buffer;
}

// The scale is compared by its bits, so that 0 and -0 count as different.
void ExpectEditorState(const EditorState& actual, const EditorState& expected)
{
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.scale), std::bit_cast<std::uint32_t>(expected.scale));
}

// A complete chunk holding kStored and the given editor block, as a DYX writes it.
Bytes StoredChunk(const EditorState& editor = {955, 258, 1.25f})
{
    // No editor is open on this instance, so the remembered editor state is what ends up in the
    // chunk.
    DYX source;
    SetValues(source, kStored);
    source.RememberEditorState(editor);
    return GetChunkBytes(source);
}

// What a restore of the first `size` bytes of StoredChunk() onto kBefore must leave: a chunk ending
// inside or before the value of parameter k restores 0 .. k-1, sets k to its limited 0.0 and leaves
// the rest; without a whole editor block no parameter is read at all.
Values ExpectedAfterRestoring(int size, const IPluginBase& plugin)
{
    Values expected = kBefore;
    if (size < 12)
        return expected;
    // For 27 bytes this is (27 - 12) / 8 = 1: parameter 0 is restored, parameter 1 gets its
    // limited 0.0 and the rest keep kBefore. A full chunk gives kNumParams, an index the loop
    // never reaches, so every value counts as stored.
    const int missing = (size - 12) / 8;
    for (int i = 0; i < kNumParams; ++i)
    {
        if (i < missing)
            expected[i] = kStored[i];
        else if (i == missing)
            expected[i] = plugin.GetParam(i)->LimitValue(0.);
    }
    return expected;
}

// ---------------------------------------------------------------------------------------------
// ChunkBuffer

TEST(ChunkBuffer, AppendsLittleEndianWhateverTheMachine)
{
    ChunkBuffer buffer;
    ASSERT_TRUE(buffer.PutInt32(955));
    ASSERT_TRUE(buffer.PutInt32(-2));
    ASSERT_TRUE(buffer.PutFloat(1.5f));
    ASSERT_TRUE(buffer.PutDouble(1.0));
    // 955 is 0x3BB, -2 is 0xFFFFFFFE, 1.5f is 0x3FC00000 and 1.0 is 0x3FF0000000000000, each with
    // its lowest byte first.
    const Bytes expected = {0xBB, 0x03, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                            0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F};
    ASSERT_EQ(buffer.Size(), static_cast<int>(expected.size()));
    EXPECT_EQ(Bytes(buffer.GetData(), buffer.GetData() + buffer.Size()), expected);
}

TEST(ChunkBuffer, ReadsKnownBytesAndChainsPositions)
{
    // The bytes spell 0x0102 = 258, the float 0x3F000000 = 0.5 and the double 0x3FB999999999999A =
    // 0.1.
    const ChunkBuffer buffer = BufferOf(
        {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F});
    std::int32_t height = 0;
    float scale = 0.f;
    double value = 0.;
    // A read returns the position just after what it took, and that is passed on as the start of
    // the next read.
    int pos = buffer.GetInt32(height, 0);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(height, 258);
    pos = buffer.GetFloat(scale, pos);
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(scale, 0.5f);
    pos = buffer.GetDouble(value, pos);
    EXPECT_EQ(pos, 16);
    EXPECT_EQ(value, 0.1);
}

TEST(ChunkBuffer, ReadsThatLeaveTheBytesFailWithPositionMinusOneAndZero)
{
    // Ten bytes with one repeated pattern, so the value read is the same wherever a successful
    // read starts.
    const ChunkBuffer buffer = BufferOf(Bytes(10, 0x7F));
    struct Case
    {
        int position;
        int width;
        int expectedPosition;
    };
    // A read of 4 at position 6 ends exactly at 10 and succeeds, while one at 7 would end at 11
    // and fails. For positions near INT_MAX the sum of position and width does not fit in an int,
    // so a bounds check built on that sum would go wrong.
    const Case cases[] = {
        {0, 4, 4},   {6, 4, 10},  {7, 4, -1},  {2, 8, 10},       {3, 8, -1},           {10, 4, -1},
        {11, 4, -1}, {-1, 4, -1}, {-4, 8, -1}, {INT_MAX, 4, -1}, {INT_MAX - 2, 8, -1}, {INT_MIN, 8, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "position " << c.position << ", width " << c.width);
        const bool ok = c.expectedPosition >= 0;
        if (c.width == 4)
        {
            // Starting from 1 makes it visible that a failed read sets the value to zero rather
            // than leaving it.
            std::int32_t i = 1;
            float f = 1.f;
            EXPECT_EQ(buffer.GetInt32(i, c.position), c.expectedPosition);
            EXPECT_EQ(buffer.GetFloat(f, c.position), c.expectedPosition);
            EXPECT_EQ(i, ok ? 0x7F7F7F7F : 0);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(f), ok ? 0x7F7F7F7Fu : 0u);
        }
        else
        {
            double d = 1.;
            EXPECT_EQ(buffer.GetDouble(d, c.position), c.expectedPosition);
            EXPECT_EQ(Bits(d), ok ? 0x7F7F7F7F7F7F7F7Full : 0ull);
        }
    }
}

TEST(ChunkBuffer, GrowthPastItsLimitFailsAndAppendsNothing)
{
    // With a limit of 6, the first four bytes fit, and four or eight more do not. The two bytes
    // added later fill the buffer exactly, which shows that the refused writes left nothing
    // behind.
    ChunkBuffer buffer(6);
    EXPECT_TRUE(buffer.PutInt32(1));
    EXPECT_FALSE(buffer.PutInt32(2));
    EXPECT_FALSE(buffer.PutDouble(3.));
    EXPECT_EQ(buffer.Size(), 4);

    const std::uint8_t two[] = {1, 2};
    EXPECT_TRUE(buffer.PutBytes(two, 2));
    EXPECT_EQ(buffer.Size(), 6);
    EXPECT_FALSE(buffer.PutBytes(two, 1));
    EXPECT_FALSE(buffer.PutBytes(nullptr, 3));
    EXPECT_EQ(buffer.Size(), 6);
}

// ---------------------------------------------------------------------------------------------
// DYX's stored state

TEST(DYXState, FreshChunkIsTheZeroEditorBlockThenEveryValueInIndexOrder)
{
    const DYX dyx;
    const Bytes bytes = GetChunkBytes(dyx);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kFullSize));
    // An instance whose editor was never opened or remembered writes zeros for width, height and
    // scale.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), Bytes(12, 0));
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(Bits(StoredValue(bytes, i)), Bits(dyx.GetParam(i)->GetValue())) << "index " << i;
}

TEST(DYXState, BytesAreLittleEndianAtTheirOffsets)
{
    DYX dyx;
    dyx.RememberEditorState({955, 258, 1.5f});
    dyx.GetParam(kInput)->SetValue(12.);
    dyx.GetParam(kSidechain)->SetValue(1.);
    const Bytes bytes = GetChunkBytes(dyx);
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kFullSize));
    // The editor block is followed by kInput, where 12.0 is 0x4028000000000000 and so ends in the
    // bytes 28 40.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 20),
              Bytes({0xBB, 0x03, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00,
                     0xC0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x40}));
    // 1.0 has 0x3FF0 as its top 16 bits, so the chunk ends in F0 3F.
    EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(DYXState, RoundTripReproducesEveryValueAndTheEditorBlockBitForBit)
{
    const EditorState editor{955, 258, 1.75f};
    const Bytes chunk = StoredChunk(editor);

    DYX target;
    // Starting from other values makes sure that a value that matches afterwards came from the
    // chunk.
    SetValues(target, kBefore);
    ASSERT_EQ(SetChunkBytes(target, chunk), kAAXSuccess);

    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(Bits(target.GetParam(i)->GetValue()), Bits(kStored[i])) << "index " << i;
    ExpectEditorState(target.GetRememberedEditorState(), editor);
    // Saving again must give the same bytes, so repeated saving and restoring cannot let a session
    // drift.
    EXPECT_EQ(GetChunkBytes(target), chunk);
    EXPECT_TRUE(CompareChunkBytes(target, chunk));
}

TEST(DYXState, ZeroEditorBlockRestoredWhileClosedIsRememberedAsRead)
{
    const Bytes fresh = GetChunkBytes(DYX());
    DYX dyx;
    // A non-zero state is remembered first, so the zeros found afterwards can only come from the
    // chunk.
    dyx.RememberEditorState({955, 258, 1.5f});
    ASSERT_EQ(SetChunkBytes(dyx, fresh), kAAXSuccess);
    ExpectEditorState(dyx.GetRememberedEditorState(), {0, 0, 0.f});
}

TEST(DYXState, ShortAndLongChunksRestoreWhatTheyHold)
{
    // The longest chunk is built once, and each case cuts its own head from it.
    Bytes chunk = StoredChunk();
    for (int i = 0; i < 40; ++i)
        chunk.push_back(static_cast<std::uint8_t>(0xF0 + i % 16)); // trailing junk, NaN-like patterns

    // Editor block only, partial values, exact and with trailing bytes.
    const int sizes[] = {
        0, 4, 11, 12, 16, 19, 20, 27, 28, 100, 131, kFullSize, kFullSize + 1, kFullSize + 40};
    // The sizes include both sides of the editor block's end (11 and 12) and of the first value's
    // end (19 and 20). A short chunk still counts as a successful restore.
    for (int size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const Bytes head(chunk.begin(), chunk.begin() + size);

        DYX dyx;
        SetValues(dyx, kBefore);
        ASSERT_EQ(SetChunkBytes(dyx, head), kAAXSuccess);
        const Values expected = ExpectedAfterRestoring(size, dyx);
        for (int i = 0; i < kNumParams; ++i)
            EXPECT_EQ(Bits(dyx.GetParam(i)->GetValue()), Bits(expected[i])) << "index " << i;

        // LoadState returns the position after the last value, so trailing bytes do not move it.
        // It returns -1 as soon as one value is incomplete, although SetChunk reports success for
        // the same bytes.
        DYX reader;
        EXPECT_EQ(reader.LoadState(BufferOf(head), 0), size >= kFullSize ? kFullSize : -1);
    }
}

TEST(DYXState, ShortEditorBlockIsRememberedAsReadWithZerosForTheMissingFields)
{
    const Bytes chunk = StoredChunk({955, 258, 1.25f});
    struct Case
    {
        int size;
        EditorState remembered;
    };
    // Three bytes do not make up a width, so it reads as 0. Eight bytes give width and height but
    // no scale.
    const Case cases[] = {
        {0, {0, 0, 0.f}}, {3, {0, 0, 0.f}}, {4, {955, 0, 0.f}}, {8, {955, 258, 0.f}}, {12, {955, 258, 1.25f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " bytes");
        DYX dyx;
        // The scale of 2 remembered beforehand must not survive, even where the chunk ends before
        // the scale.
        dyx.RememberEditorState({955, 258, 2.f});
        ASSERT_EQ(SetChunkBytes(dyx, Bytes(chunk.begin(), chunk.begin() + c.size)), kAAXSuccess);
        ExpectEditorState(dyx.GetRememberedEditorState(), c.remembered);
    }
}

TEST(DYXState, StoredValuesAreLimitedAndSnapped)
{
    struct Case
    {
        int index;
        double stored;
        double restored;
    };
    // Out-of-range values, infinities included, go to the nearer limit. Stepped parameters go to
    // the nearest step, with 1.5 rounding up to 2, while kMidGain keeps 2.54 as it is.
    const Case cases[] = {
        {kRatio, 7., 3.},   {kRatio, 1.4, 1.},      {kRatio, 1.5, 2.},   {kRatio, -2., 0.},
        {kInput, 99., 60.}, {kOutput, -1e9, -30.},  {kAttack, kInf, 2.}, {kRelease, -kInf, 27.},
        {kBypass, 0.6, 1.}, {kMidGain, 2.54, 2.54}, {kMeter, 5., 1.},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.index << ", stored " << c.stored);
        Bytes chunk = StoredChunk();
        StoreValue(chunk, c.index, c.stored);
        DYX dyx;
        ASSERT_EQ(SetChunkBytes(dyx, chunk), kAAXSuccess);
        EXPECT_EQ(Bits(dyx.GetParam(c.index)->GetValue()), Bits(c.restored));
    }
}

TEST(DYXState, StoredNaNLeavesThatParameterUnchanged)
{
    // A positive and a negative quiet NaN and a signalling one, since they differ in their bits
    // but must be treated alike.
    const double nans[] = {std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::bit_cast<double>(std::uint64_t{0x7FF0000000000001})};
    for (double nan : nans)
    {
        Bytes chunk = StoredChunk();
        // Two parameters carry the NaN, and the loop below checks that the values stored after
        // them are still read.
        StoreValue(chunk, kInput, nan);
        StoreValue(chunk, kRatio, nan);
        DYX dyx;
        SetValues(dyx, kBefore);
        ASSERT_EQ(SetChunkBytes(dyx, chunk), kAAXSuccess);
        for (int i = 0; i < kNumParams; ++i)
        {
            const double expected = (i == kInput || i == kRatio) ? kBefore[i] : kStored[i];
            EXPECT_EQ(dyx.GetParam(i)->GetValue(), expected) << "index " << i;
        }
    }
}

TEST(DYXState, RestoreAnnouncesEveryParameterEvenWhenNoneWasRead)
{
    // Values set without announcing them leave the cached values at the defaults; only the
    // restore's announcements can bring the cache in line.
    const Bytes chunk = StoredChunk();
    DYX dyx;
    SetValues(dyx, kBefore);
    // Twelve bytes hold the editor block and no parameter value, so the restore reads none and
    // must still announce them.
    ASSERT_EQ(SetChunkBytes(dyx, Bytes(chunk.begin(), chunk.begin() + 12)), kAAXSuccess);
    EXPECT_EQ(dyx.CachedInputDb(), 0.); // the 12-byte chunk sets parameter 0 to its limited 0.0
    EXPECT_EQ(dyx.CachedOutputFactor(), std::pow(10., kBefore[kOutput] / 20.));
    EXPECT_EQ(dyx.CachedReleaseMs(), kBefore[kRelease]);
    // The cache holds the ratio itself rather than the parameter's position: position 3 stands for
    // 12.
    EXPECT_EQ(dyx.CachedRatio(), 12.);
    EXPECT_EQ(dyx.CachedMix(), kBefore[kMix] / 100.);
    EXPECT_EQ(dyx.CachedMidFreqHz(), kBefore[kMidFreq]);
}

TEST(DYXState, SaveStateReportsFailureWhenTheBufferCannotGrow)
{
    const DYX dyx;
    struct Case
    {
        int limit;
        bool saved;
    };
    // At kFullSize - 1 the last value is refused, at 12 the first value is, and at 11 the editor
    // block itself does not fit.
    const Case cases[] = {{kFullSize, true}, {kFullSize - 1, false}, {12, false}, {11, false}, {0, false}};
    for (const Case& c : cases)
    {
        ChunkBuffer buffer(c.limit);
        EXPECT_EQ(dyx.SaveState(buffer), c.saved) << "limit " << c.limit;
    }
}

// ---------------------------------------------------------------------------------------------
// Comparing a stored chunk with the current state

TEST(DYXStateCompare, ValuesMatchToSinglePrecisionAndTheEditorBlockIsIgnored)
{
    DYX dyx;
    SetValues(dyx, kStored);
    const Bytes chunk = GetChunkBytes(dyx);
    EXPECT_TRUE(CompareChunkBytes(dyx, chunk));

    // Bytes 0 and 11 belong to the width and the scale, so altering them changes the editor block
    // alone.
    Bytes otherEditor = chunk;
    otherEditor[0] = 0x55;
    otherEditor[11] = 0x40;
    EXPECT_TRUE(CompareChunkBytes(dyx, otherEditor));

    struct Case
    {
        double current;
        double stored;
        bool equal;
    };
    // A difference of 0.000005 counts as equal and one of 0.00002 as different. Infinity and NaN
    // never match a finite value.
    const Case cases[] = {
        {0.1, 0.1 + 1e-9, true}, {0.5, 0.50002, false},
        {0.5, 0.500005, true},   {1.0, 1.0, true},
        {0.5, kInf, false},      {0.5, std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.current << " against " << c.stored);
        dyx.GetParam(kAttack)->SetValue(c.current);
        // Confirms that the parameter holds the value unaltered; otherwise the case would compare
        // other numbers than the ones listed.
        ASSERT_EQ(dyx.GetParam(kAttack)->GetValue(), c.current);
        // The chunk is taken from the current state, so after the next line kAttack is the one
        // value that can differ.
        Bytes stored = GetChunkBytes(dyx);
        StoreValue(stored, kAttack, c.stored);
        EXPECT_EQ(CompareChunkBytes(dyx, stored), c.equal);
    }
}

// A missing value counts as a difference even when the values present agree, while bytes after the
// last value are ignored.
TEST(DYXStateCompare, ChunkTooShortForEveryValueComparesDifferentAndLongerOnesEqual)
{
    const DYX dyx;
    Bytes chunk = GetChunkBytes(dyx);
    for (int size : {0, 11, 12, 20, kFullSize - 1})
        EXPECT_FALSE(CompareChunkBytes(dyx, Bytes(chunk.begin(), chunk.begin() + size))) << size << " bytes";
    chunk.resize(kFullSize + 16, 0xFF);
    EXPECT_TRUE(CompareChunkBytes(dyx, chunk));
}

// ---------------------------------------------------------------------------------------------
// The host-facing chunk operations

TEST(DYXChunkOperations, OneChunkIdentifiedByThePluginCode)
{
    const DYX dyx;
    std::int32_t count = 0;
    EXPECT_EQ(dyx.GetNumberOfChunks(&count), kAAXSuccess);
    EXPECT_EQ(count, 1);

    struct Case
    {
        std::int32_t index;
        std::int32_t id;
        AAXResult result;
    };
    const Case cases[] = {
        {0, kChunkID, kAAXSuccess},
        {1, 0, kAAXErrorInvalidChunkIndex},
        {-1, 0, kAAXErrorInvalidChunkIndex},
        {INT32_MAX, 0, kAAXErrorInvalidChunkIndex},
    };
    for (const Case& c : cases)
    {
        // A recognisable start value shows that a failed call sets the ID to 0 instead of leaving
        // it.
        std::int32_t id = 12345;
        EXPECT_EQ(dyx.GetChunkIDFromIndex(c.index, &id), c.result) << "index " << c.index;
        EXPECT_EQ(id, c.id) << "index " << c.index;
    }
}

TEST(DYXChunkOperations, ForeignChunkIDIsRejectedOnSizeGetAndSetAndComparesEqual)
{
    const std::int32_t foreign = FourCharCode("DYX2");
    DYX dyx;
    SetValues(dyx, kBefore);
    dyx.RememberEditorState({955, 258, 0.5f});
    // Taken after the set-up, so the check below concerns the rejected SetChunk alone.
    const std::uint32_t changes = dyx.GetChangeCount();

    std::uint32_t size = 99;
    EXPECT_EQ(dyx.GetChunkSize(foreign, &size), kAAXErrorInvalidChunkID);
    EXPECT_EQ(size, 0u);

    Bytes area(kFullSize, 0xAA);
    // The size of 77 and the 0xAA fill must both come back untouched. A rejected ID leaves the
    // chunk alone, unlike an area that is too small, for which the size is set to 0.
    AAXChunk out{foreign, 77, area.data(), area.size()};
    EXPECT_EQ(dyx.GetChunk(foreign, &out), kAAXErrorInvalidChunkID);
    EXPECT_EQ(out.size, 77);
    EXPECT_EQ(area, Bytes(kFullSize, 0xAA));

    EXPECT_EQ(SetChunkBytes(dyx, StoredChunk(), foreign), kAAXErrorInvalidChunkID);
    EXPECT_EQ(GetValues(dyx), kBefore);
    ExpectEditorState(dyx.GetRememberedEditorState(), {955, 258, 0.5f});
    EXPECT_EQ(dyx.GetChangeCount(), changes);

    // A chunk with a foreign ID is reported as equal without regard to its contents, so three
    // meaningless bytes do as well as a full chunk.
    EXPECT_TRUE(CompareChunkBytes(dyx, Bytes(3, 0x11), foreign));
    EXPECT_TRUE(CompareChunkBytes(dyx, StoredChunk(), foreign));
}

TEST(DYXChunkOperations, GetChunkNeverWritesPastTheHostsDataArea)
{
    const DYX dyx;
    // The area is part of a larger block so that a write past it would show.
    for (std::size_t capacity : {std::size_t{0}, std::size_t{12}, std::size_t{kFullSize - 1}})
    {
        Bytes block(kFullSize + 8, 0xAA);
        // The size field claims kFullSize, but the capacity decides. The call must fail as a
        // whole, with the size set to 0 and no partial data written.
        AAXChunk chunk{kChunkID, kFullSize, block.data(), capacity};
        EXPECT_EQ(dyx.GetChunk(kChunkID, &chunk), kAAXErrorChunkTooLarge) << capacity;
        EXPECT_EQ(chunk.size, 0) << capacity;
        EXPECT_EQ(block, Bytes(kFullSize + 8, 0xAA)) << capacity;
    }

    // A null data pointer counts as no room at all, however large the stated capacity is.
    AAXChunk noArea{kChunkID, kFullSize, nullptr, 4096};
    EXPECT_EQ(dyx.GetChunk(kChunkID, &noArea), kAAXErrorChunkTooLarge);

    Bytes roomy(kFullSize + 8, 0xAA);
    AAXChunk chunk{kChunkID, 0, roomy.data(), roomy.size()};
    EXPECT_EQ(dyx.GetChunk(kChunkID, &chunk), kAAXSuccess);
    // The size reports the bytes written, not the 8 spare bytes of the area, which must keep their
    // fill.
    EXPECT_EQ(chunk.size, kFullSize);
    EXPECT_EQ(Bytes(roomy.begin() + kFullSize, roomy.end()), Bytes(8, 0xAA));
}

TEST(DYXChunkOperations, SetChunkReadsOnlyTheBytesTheDataAreaHolds)
{
    const Bytes full = StoredChunk();
    struct Case
    {
        std::int32_t sizeField;
        std::size_t capacity;
        bool nullData;
        int behavesAs; // bytes of an honest chunk with the same effect
    };
    // The bytes read are the smaller of size field and capacity, a negative size counts as 0, and
    // null data means no bytes. So a full size with capacity 20 acts as 20 bytes, and a size of
    // INT32_MAX with capacity kFullSize acts as a full chunk.
    const Case cases[] = {
        {kFullSize, 20, false, 20}, {INT32_MAX, kFullSize, false, kFullSize}, {20, kFullSize, false, 20},
        {-5, kFullSize, false, 0},  {INT32_MIN, kFullSize, false, 0},         {kFullSize, kFullSize, true, 0},
        {kFullSize, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "size field " << c.sizeField << ", capacity " << c.capacity);
        // Exactly `capacity` bytes on the heap, so that the sanitizers see any read past them.
        Bytes area(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.capacity));
        AAXChunk chunk{kChunkID, c.sizeField, c.nullData ? nullptr : area.data(), c.capacity};
        DYX dyx;
        SetValues(dyx, kBefore);
        // A wrong size field is not an error. The restore succeeds with whatever bytes remain,
        // under the same rules as for a short chunk.
        ASSERT_EQ(dyx.SetChunk(kChunkID, &chunk), kAAXSuccess);
        const Values expected = ExpectedAfterRestoring(c.behavesAs, dyx);
        for (int i = 0; i < kNumParams; ++i)
            EXPECT_EQ(Bits(dyx.GetParam(i)->GetValue()), Bits(expected[i])) << "index " << i;
    }
}

TEST(DYXChunkOperations, NullPointersAreRejectedAndChangeNothing)
{
    DYX dyx;
    SetValues(dyx, kBefore);
    // Starts as true and must not matter, as the comparison is refused before there is a result.
    bool equal = true;
    AAXChunk chunk{kChunkID, 0, nullptr, 0};
    EXPECT_EQ(dyx.GetNumberOfChunks(nullptr), kAAXErrorNullArgument);
    EXPECT_EQ(dyx.GetChunkIDFromIndex(0, nullptr), kAAXErrorNullArgument);
    EXPECT_EQ(dyx.GetChunkSize(kChunkID, nullptr), kAAXErrorNullArgument);
    EXPECT_EQ(dyx.GetChunk(kChunkID, nullptr), kAAXErrorNullArgument);
    EXPECT_EQ(dyx.SetChunk(kChunkID, nullptr), kAAXErrorNullArgument);
    EXPECT_EQ(dyx.CompareActiveChunk(nullptr, &equal), kAAXErrorNullArgument);
    EXPECT_EQ(dyx.CompareActiveChunk(&chunk, nullptr), kAAXErrorNullArgument);
    EXPECT_EQ(GetValues(dyx), kBefore);
    // A restore raises the change count by one, so zero shows that the refused SetChunk did not
    // start one.
    EXPECT_EQ(dyx.GetChangeCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// The framework's restore sequence and the editor block, seen through a plug-in that records
// every hook and can pretend to have an open editor.

class RecordingPlugin final : public IPlugAAX
{
public:
    enum class Hook
    {
        kAnnounce,
        kHost,
        kEditor,
    };
    // The defaulted comparison lets a test check the whole recorded sequence, order included, with
    // one vector comparison.
    struct Event
    {
        Hook hook;
        // Parameter index, or -1 for the editor hook, which concerns no single parameter.
        int index;
        double value; // the source for announcements, the normalised value for the host
        bool operator==(const Event&) const = default;
    };

    // Only parameter 0 is given a range here. Over -30 to 30, a value v normalises to (v + 30) /
    // 60, so the default of 0 gives 0.5.
    RecordingPlugin() : IPlugAAX(InstanceInfo{}, kDYXConfig)
    {
        GetParam(0)->DefineFloat("Gain", 0., -30., 30., 1.);
    }

    void RenderBlock(sample**, sample**, int) override {}

    using IPluginBase::OnParamChange;
    // Declaring this overload would hide the others of the same name in the base class, hence the
    // using-declaration above it.
    void OnParamChange(int paramIdx, ParamSource source) override
    {
        events.push_back({Hook::kAnnounce, paramIdx, static_cast<double>(source)});
    }
    void SendParamValueToHost(int paramIdx, double normalisedValue) override
    {
        events.push_back({Hook::kHost, paramIdx, normalisedValue});
    }
    void SendParamValuesToEditor() override { events.push_back({Hook::kEditor, -1, 0.}); }

    std::vector<Event> events;
    // Chooses what GetOpenEditorState answers, so tests can take either path without creating a
    // window.
    bool editorOpen = false;
    EditorState openEditor;
    std::vector<EditorState> resizes;

protected:
    // Leaves the caller's state alone when no editor is open, so the return value must be checked
    // first.
    bool GetOpenEditorState(EditorState& state) const override
    {
        if (editorOpen)
            state = openEditor;
        return editorOpen;
    }
    void ResizeOpenEditor(const EditorState& state) override { resizes.push_back(state); }
};

TEST(StateRestore, AnnouncesAllAsPresetThenTellsTheHostThenTheEditorThenCountsOnce)
{
    // This plug-in stores parameter values only; 15.0 for "Gain" normalises to 0.75.
    Bytes values(8 * kNumParams, 0);
    for (int i = 0; i < 8; ++i)
        values[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::bit_cast<std::uint64_t>(15.) >> (8 * i));

    for (int size : {0, 7, 8, 16, 8 * kNumParams, 8 * kNumParams + 9})
    {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        Bytes chunk = values;
        // Cuts the chunk short or pads it with 0x3F, depending on the size, so the longest case
        // has bytes beyond the last value.
        chunk.resize(static_cast<std::size_t>(size), 0x3F);
        RecordingPlugin plugin;
        ASSERT_EQ(SetChunkBytes(plugin, chunk), kAAXSuccess);

        // The full expected order: an announcement for each parameter, then a host message for
        // each, then a single one to the editor. The two loops must stay separate, since
        // interleaving them would describe another order.
        std::vector<RecordingPlugin::Event> expected;
        for (int i = 0; i < kNumParams; ++i)
            expected.push_back(
                {RecordingPlugin::Hook::kAnnounce, i, static_cast<double>(ParamSource::kPreset)});
        for (int i = 0; i < kNumParams; ++i)
            expected.push_back({RecordingPlugin::Hook::kHost, i, plugin.GetParam(i)->GetNormalisedValue()});
        expected.push_back({RecordingPlugin::Hook::kEditor, -1, 0.});
        EXPECT_EQ(plugin.events, expected);
        // One restore counts as one change, however many parameters it touched.
        EXPECT_EQ(plugin.GetChangeCount(), 1u);
        // The entry after the kNumParams announcements is the first host message, the one for
        // parameter 0. Eight bytes are enough for 15.0, which gives (15 + 30) / 60 = 0.75. With
        // fewer it holds 0.0 and gives 0.5.
        EXPECT_EQ(plugin.events[kNumParams].value, size >= 8 ? 0.75 : 0.5);
    }
}

TEST(StateRestore, WithoutAnOverrideTheStateIsTheParameterValuesAlone)
{
    RecordingPlugin plugin;
    plugin.GetParam(0)->SetValue(-12.);
    plugin.RememberEditorState({955, 258, 2.f});
    const Bytes bytes = GetChunkBytes(plugin);
    // The remembered editor state adds no bytes here, so the first value starts at offset 0
    // instead of 12.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(8 * kNumParams));
    EXPECT_EQ(std::bit_cast<double>(ReadLittleEndian(bytes, 0, 8)), -12.);
}

TEST(EditorBlock, WrittenFromTheOpenEditorElseFromTheRememberedValues)
{
    RecordingPlugin plugin;
    plugin.RememberEditorState({955, 258, 0.5f});
    ChunkBuffer closed;
    ASSERT_TRUE(plugin.SaveEditorState(closed));
    // 0.5f is 0x3F000000, so the block ends in 3F.
    EXPECT_EQ(Bytes(closed.GetData(), closed.GetData() + closed.Size()),
              Bytes({0xBB, 0x03, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F}));

    plugin.editorOpen = true;
    // Differs from the remembered state in its scale, which shows which of the two was written.
    plugin.openEditor = {955, 258, 2.f};
    ChunkBuffer open;
    ASSERT_TRUE(plugin.SaveEditorState(open));
    EditorState written;
    int pos = open.GetInt32(written.width, 0);
    pos = open.GetInt32(written.height, pos);
    // The position after the three fields must equal the declared size of the editor block.
    EXPECT_EQ(open.GetFloat(written.scale, pos), IEditorDelegate::kEditorStateSize);
    ExpectEditorState(written, {955, 258, 2.f});
}

// A chunk holding only this editor block.
ChunkBuffer EditorBlockChunk(const EditorState& block)
{
    ChunkBuffer chunk;
    // The && chain writes width, height and scale in the order they are read back, and stops at
    // the first one that fails.
    EXPECT_TRUE(chunk.PutInt32(block.width) && chunk.PutInt32(block.height) && chunk.PutFloat(block.scale));
    return chunk;
}

TEST(EditorBlock, OpenEditorIsResizedOnlyByABlockThatIsNonZeroThroughout)
{
    struct Case
    {
        EditorState block;
        bool resized;
    };
    // The first case is complete, and the others each have at least one zero field, which is
    // enough to prevent a resize.
    const Case cases[] = {
        {{955, 258, 1.5f}, true}, {{0, 258, 1.5f}, false}, {{955, 0, 1.5f}, false},
        {{955, 258, 0.f}, false}, {{0, 0, 0.f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.block.width << " x " << c.block.height << " at " << c.block.scale);
        const ChunkBuffer chunk = EditorBlockChunk(c.block);

        RecordingPlugin plugin;
        plugin.editorOpen = true;
        plugin.openEditor = {955, 258, 1.f};
        plugin.RememberEditorState({955, 258, 0.75f});
        // The block counts as read even when it is not applied, so that a caller can go on to the
        // data behind it.
        EXPECT_EQ(plugin.LoadEditorState(chunk, 0), IEditorDelegate::kEditorStateSize);
        ASSERT_EQ(plugin.resizes.size(), c.resized ? 1u : 0u);
        if (c.resized)
            ExpectEditorState(plugin.resizes[0], c.block);
        // Remembered values belong to the closed editor; an open one keeps them as they were.
        ExpectEditorState(plugin.GetRememberedEditorState(), {955, 258, 0.75f});
    }
}

// A block is judged as one record: only the editor's own (its panel's size, a finite scale of 0.5
// to 2) sizes an open editor, and a closed one, though it keeps the bytes as read for the next
// chunk, opens at its own size for anything else.
TEST(EditorBlock, OnlyTheEditorsOwnBlockSizesTheEditor)
{
    struct Case
    {
        EditorState block;
        bool usable;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The scale limits 0.5 and 2 are themselves accepted. Width and height must be those of the
    // unscaled panel, so 1910 x 516 at scale 2 is refused although it is the panel's size times
    // two.
    const Case cases[] = {
        {{955, 258, 1.5f}, true},         {{955, 258, 0.5f}, true},     {{955, 258, 2.f}, true},
        {{955, 258, 0.4999f}, false},     {{955, 258, 2.0001f}, false}, {{955, 258, nan}, false},
        {{955, 258, inf}, false},         {{955, 258, -1.5f}, false},   {{-1, -1, -1.f}, false},
        {{INT_MAX, INT_MAX, inf}, false}, {{0, 0, nan}, false},         {{477, 516, 1.f}, false},
        {{1910, 516, 2.f}, false},        {{956, 258, 1.f}, false},     {{955, 259, 1.f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.block.width << " x " << c.block.height << " at " << c.block.scale);
        const ChunkBuffer chunk = EditorBlockChunk(c.block);

        RecordingPlugin open;
        open.editorOpen = true;
        open.openEditor = {955, 258, 1.f};
        EXPECT_EQ(open.LoadEditorState(chunk, 0), IEditorDelegate::kEditorStateSize);
        EXPECT_EQ(open.resizes.size(), c.usable ? 1u : 0u);

        RecordingPlugin closed;
        EXPECT_EQ(closed.LoadEditorState(chunk, 0), IEditorDelegate::kEditorStateSize);
        const EditorState remembered = closed.GetRememberedEditorState();
        // memcmp is needed because a NaN scale would not compare equal to itself.
        EXPECT_EQ(std::memcmp(&remembered.scale, &c.block.scale, sizeof(float)), 0); // kept as read
        const AAXViewSize view = closed.GetEditorViewSize();
        if (c.usable)
        {
            // The width is cut to a whole number: 955 x 1.5 = 1432.5 becomes 1432.
            EXPECT_EQ(view.width, static_cast<int>(955 * c.block.scale));
        }
        else
        {
            EXPECT_EQ(std::make_pair(view.width, view.height), std::make_pair(955, 258));
        }
    }
}

TEST(EditorBlock, ShortBlockWithTheEditorOpenLeavesItsSize)
{
    RecordingPlugin plugin;
    plugin.editorOpen = true;
    plugin.openEditor = {955, 258, 1.f};
    ChunkBuffer chunk;
    // Eight bytes: a valid width and height with the scale missing. Loading must then return -1
    // and must not resize on the strength of the two fields that were read.
    ASSERT_TRUE(chunk.PutInt32(955) && chunk.PutInt32(258));
    EXPECT_EQ(plugin.LoadEditorState(chunk, 0), -1);
    EXPECT_TRUE(plugin.resizes.empty());
}

// ---------------------------------------------------------------------------------------------
// Restores racing saves on two host threads: every value seen is one of the two stored ones.

TEST(StateChunkThreaded, SavesDuringRestoresSeeOnlyStoredValues)
{
    const Bytes first = StoredChunk({955, 258, 1.f});
    DYX other;
    SetValues(other, kBefore);
    other.RememberEditorState({955, 258, 2.f});
    const Bytes second = GetChunkBytes(other);

    // Saves made before the first restore finishes can still see the default values, so these are
    // accepted too.
    const Values defaults = GetValues(DYX());
    DYX dyx;
    constexpr int kRounds = 300;
    std::atomic<bool> restoring{true};
    std::thread restorer(
        [&]
        {
            // Rounds alternate between the chunks. The last, 299, is odd and restores the second
            // one, so the instance must end up with kBefore.
            for (int round = 0; round < kRounds; ++round)
                SetChunkBytes(dyx, round % 2 ? second : first);
            restoring = false;
        });

    int unexpected = 0;
    int saves = 0;
    // The second condition makes sure of at least one save, even if the other thread has finished
    // before this loop begins.
    while (restoring || saves == 0)
    {
        std::uint32_t size = 0;
        dyx.GetChunkSize(kChunkID, &size);
        Bytes bytes(kFullSize);
        AAXChunk chunk{kChunkID, 0, bytes.data(), bytes.size()};
        if (dyx.GetChunk(kChunkID, &chunk) != kAAXSuccess || size != kFullSize)
            ++unexpected;
        for (int i = 0; i < kNumParams; ++i)
        {
            const double v = StoredValue(bytes, i);
            // Values are judged one at a time, so a chunk may mix values from both states. What
            // must not appear is a number that was never stored, such as a half-written one.
            if (v != kStored[i] && v != kBefore[i] && v != defaults[i])
                ++unexpected;
        }
        ++saves;
    }
    // Must come before the checks below, which read the final state, and before the objects that
    // the thread refers to are destroyed.
    restorer.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(dyx.GetChangeCount(), static_cast<std::uint32_t>(kRounds));
    EXPECT_EQ(GetValues(dyx), kBefore);
}

} // namespace
} // namespace dyx
