// State chunks through the host simulator: round trips, comparison, the host's values after a
// restore, every error code, and host records whose size field disagrees with the bytes given.

#include "bindings/aax/HostSimulator.h"
#include "plugin/DYX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dyx
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kChunkID = FourCharCode("DYX1");
// An ID that differs from the plug-in's own, for the calls that must refuse or ignore it.
constexpr std::int32_t kForeignID = FourCharCode("Othr");
// 12 bytes of editor block, then 15 values of 8 bytes each: 12 + 120 = 132. A parameter added to
// the plug-in changes this number.
constexpr std::size_t kChunkSize = 132;

// Each test gets two new instances: a stereo one at 44100 Hz still holding its defaults, and a
// mono one at 48000 Hz with moved parameters, whose chunk is kept. A restore thus also shows that
// the chunk does not depend on channel count or rate.
class ChunkHost : public testing::Test
{
protected:
    // A fatal failure in here makes the framework skip the test body, so tests can rely on a
    // filled chunk.
    void SetUp() override
    {
        ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
        ASSERT_EQ(source.Instantiate(1, 48000.), kAAXSuccess);
        // A state that differs from the defaults everywhere the host can reach.
        for (const AAXHostParameter& parameter : source.Parameters())
        {
            // A negative index marks the master bypass, which belongs to no plug-in parameter and
            // is not stored.
            if (parameter.paramIdx >= 0)
            {
                ASSERT_EQ(source.SetParameterNormalised(parameter.id, 0.7), kAAXSuccess);
            }
        }
        // Taken last, once every value has been moved.
        ASSERT_EQ(source.GetChunk(stored), kAAXSuccess);
    }

    // Reads the plug-in's own plain values rather than the host's copies, and covers every slot,
    // including the meter's, which has no host parameter.
    std::vector<double> Values(const HostSimulator& h) const
    {
        std::vector<double> values;
        for (int i = 0; i < kNumParams; ++i)
            values.push_back(h.Plugin().GetParam(i)->GetValue());
        return values;
    }

    HostSimulator host;
    HostSimulator source;
    Bytes stored;
};

TEST_F(ChunkHost, ARestoredChunkReproducesEveryValueAndComparesEqual)
{
    ASSERT_EQ(stored.size(), kChunkSize);
    // These bytes are the editor's width, height and scale, four bytes each.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 12), Bytes(12, 0)); // no editor was ever open

    // Preset to the opposite of the expected answer, so the call must really write its result.
    bool equal = true;
    ASSERT_EQ(host.CompareChunk(stored, equal), kAAXSuccess);
    EXPECT_FALSE(equal);

    // The whole restore counts as one change, not one for each value.
    const std::uint32_t count = host.ChangeCount();
    ASSERT_EQ(host.SetChunk(stored), kAAXSuccess);
    EXPECT_EQ(Values(host), Values(source));
    EXPECT_EQ(host.ChangeCount(), count + 1);
    ASSERT_EQ(host.CompareChunk(stored, equal), kAAXSuccess);
    EXPECT_TRUE(equal);

    Bytes again;
    ASSERT_EQ(host.GetChunk(again), kAAXSuccess);
    // Storing again gives the same bytes, so no value is altered by its way through a chunk.
    EXPECT_EQ(again, stored);

    ASSERT_EQ(host.SetParameterNormalised("9", 0.1), kAAXSuccess);
    ASSERT_EQ(host.CompareChunk(stored, equal), kAAXSuccess);
    EXPECT_FALSE(equal);
}

TEST_F(ChunkHost, AfterARestoreTheHostHoldsTheRestoredValues)
{
    ASSERT_EQ(host.SetChunk(stored), kAAXSuccess);
    for (const AAXHostParameter& parameter : host.Parameters())
    {
        SCOPED_TRACE(parameter.name);
        double hostValue = -1.;
        // The preset -1 lies outside the normalised range, so a value left unwritten would fail
        // below.
        ASSERT_EQ(host.GetParameterNormalised(parameter.id, hostValue), kAAXSuccess);
        if (parameter.paramIdx < 0)
            EXPECT_EQ(hostValue, 0.); // the master bypass is the host's, not part of the state
        else
            EXPECT_DOUBLE_EQ(hostValue, host.Plugin().GetParam(parameter.paramIdx)->GetNormalisedValue());
    }
}

TEST_F(ChunkHost, OneChunkIdentifiedAsDYX1)
{
    std::int32_t count = 0;
    ASSERT_EQ(host.NumberOfChunks(count), kAAXSuccess);
    EXPECT_EQ(count, 1);

    std::int32_t id = 0;
    ASSERT_EQ(host.ChunkIDFromIndex(0, id), kAAXSuccess);
    EXPECT_EQ(id, kChunkID);
    // One past the end, below the start, and the largest 32-bit number.
    for (int index : {1, -1, 2147483647})
    {
        // Set to something other than zero, so the check below proves that a refusal clears the
        // ID.
        id = 1;
        EXPECT_EQ(host.ChunkIDFromIndex(index, id), kAAXErrorInvalidChunkIndex);
        EXPECT_EQ(id, 0);
    }

    std::uint32_t size = 0;
    ASSERT_EQ(host.ChunkSize(kChunkID, size), kAAXSuccess);
    EXPECT_EQ(size, kChunkSize);
    // The size still holds 132 from the call before, so the zero below must come from this
    // refusal.
    EXPECT_EQ(host.ChunkSize(kForeignID, size), kAAXErrorInvalidChunkID);
    EXPECT_EQ(size, 0u);
}

TEST_F(ChunkHost, AnotherChunkIDIsRefusedOrLeftAlone)
{
    const std::vector<double> before = Values(host);
    const std::uint32_t count = host.ChangeCount();

    // Filled beforehand, to show that a refused read empties the caller's bytes.
    Bytes bytes = {1, 2, 3};
    EXPECT_EQ(host.GetChunk(bytes, kForeignID), kAAXErrorInvalidChunkID);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(host.SetChunk(stored, kForeignID), kAAXErrorInvalidChunkID);
    EXPECT_EQ(Values(host), before);
    EXPECT_EQ(host.ChangeCount(), count);

    // Another plug-in's chunk is none of this one's business: reported equal.
    bool equal = false;
    // The stored state does differ from this host's, so the answer comes from the ID alone and not
    // from comparing bytes.
    EXPECT_EQ(host.CompareChunk(stored, equal, kForeignID), kAAXSuccess);
    EXPECT_TRUE(equal);
}

TEST_F(ChunkHost, OnlyTheBytesTheRecordReallyHoldsAreRead)
{
    const std::vector<double> defaults = Values(host);
    const std::vector<double> restored = Values(source);

    struct Case
    {
        const char* what;
        std::size_t bytesGiven; // the data area, exactly this long
        // What the record claims to hold, which may be more or less than the data area, or
        // negative.
        std::int32_t sizeField;
        bool nullData;
        // With -1 nothing changes at all, not even the one value set to a limited zero.
        int valuesRestored; // then one value set to its limited 0.0, the rest untouched
    };
    // The smaller of claimed and given size counts. 20 bytes leave 8 after the 12-byte editor
    // block, so one value; 28 bytes leave 16, so two. A negative size or a null pointer yields
    // none.
    const Case cases[] = {
        {"size beyond the data area", 20, static_cast<std::int32_t>(kChunkSize), false, 1},
        {"size below the data area", kChunkSize, 20, false, 1},
        {"huge size", 28, 0x7FFFFFFF, false, 2},
        {"negative size", kChunkSize, -1, false, -1},
        {"null data", 0, static_cast<std::int32_t>(kChunkSize), true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HostSimulator fresh;
        ASSERT_EQ(fresh.Instantiate(2, 44100.), kAAXSuccess);
        // Heap storage of exactly the given length, so that a read past it is caught.
        Bytes data(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(c.bytesGiven));
        AAXChunk record{kChunkID, c.sizeField, c.nullData ? nullptr : data.data(), data.size()};
        // A short or empty record is no error: the call succeeds and restores what it can.
        ASSERT_EQ(fresh.SetChunkRecord(kChunkID, &record), kAAXSuccess);

        std::vector<double> expected = defaults;
        for (int i = 0; i < c.valuesRestored; ++i)
            expected[static_cast<std::size_t>(i)] = restored[static_cast<std::size_t>(i)];
        // The first value with no bytes behind it is read as zero and then limited to its range.
        // In the 28-byte case that is Attack, which ends at its lowest setting of 0.1 ms instead
        // of 0.
        if (c.valuesRestored >= 0)
            expected[static_cast<std::size_t>(c.valuesRestored)] =
                fresh.Plugin().GetParam(c.valuesRestored)->LimitValue(0.);
        EXPECT_EQ(Values(fresh), expected);

        // A record that cannot show every stored value cannot confirm a match.
        bool equal = true;
        // In the cases that restored something, the readable values match by now, and the answer
        // must still be no.
        ASSERT_EQ(fresh.CompareChunkRecord(&record, equal), kAAXSuccess);
        EXPECT_FALSE(equal);
    }
}

TEST_F(ChunkHost, RecordsTheHostGetsWrongAreRefusedWithoutAnyWrite)
{
    // Values and chunk are taken before the failing calls, so any write by them shows at the end.
    const std::vector<double> before = Values(host);
    Bytes current;
    ASSERT_EQ(host.GetChunk(current), kAAXSuccess);
    bool equal = false;
    EXPECT_EQ(host.SetChunkRecord(kChunkID, nullptr), kAAXErrorNullArgument);
    EXPECT_EQ(host.CompareChunkRecord(nullptr, equal), kAAXErrorNullArgument);
    EXPECT_EQ(host.GetChunkRecord(kChunkID, nullptr), kAAXErrorNullArgument);

    struct Case
    {
        std::size_t capacity;
        bool nullData;
        int result;
        // The record's size field after the call: the bytes written, or zero when refused.
        std::int32_t sizeAfter;
    };
    // One byte too few is refused, and so is a null pointer, even with enough capacity claimed. An
    // exact fit succeeds, and a larger buffer reports 132, not its capacity.
    const Case cases[] = {{kChunkSize - 1, false, kAAXErrorChunkTooLarge, 0},
                          {kChunkSize, true, kAAXErrorChunkTooLarge, 0},
                          {kChunkSize, false, kAAXSuccess, static_cast<std::int32_t>(kChunkSize)},
                          {kChunkSize + 50, false, kAAXSuccess, static_cast<std::int32_t>(kChunkSize)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.capacity << " bytes" << (c.nullData ? ", no data" : ""));
        // The filler byte shows which positions were written.
        Bytes data(c.capacity, 0xEE);
        // The preset 999 matches none of the expected sizes, so the call must set the field in
        // success and refusal alike.
        AAXChunk record{kChunkID, 999, c.nullData ? nullptr : data.data(), c.capacity};
        EXPECT_EQ(host.GetChunkRecord(kChunkID, &record), c.result);
        EXPECT_EQ(record.size, c.sizeAfter);
        // Written: the state and nothing after it; refused: nothing at all.
        Bytes expected(c.capacity, 0xEE);
        if (c.result == kAAXSuccess)
            std::copy(current.begin(), current.end(), expected.begin());
        // Compares the whole buffer: with 182 bytes, the last 50 must still hold the filler.
        EXPECT_EQ(data, expected);
    }
    EXPECT_EQ(Values(host), before);
}

} // namespace
} // namespace dyx
