#include "dsp/HalfbandDots.h"
#include "dsp/HalfbandFir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The scans that find the words garbage input leaves in a delay line: WordsWithin at every SIMD
// level, and the half-band filter's IsWithin over the two streams its line is kept in, however the
// words came in (single calls or block passes).

namespace dyx
{
namespace
{

class DspHalfbandScan : public testing::TestWithParam<SimdLevel>
{
protected:
    void SetUp() override
    {
        if (!SetSimdLevel(GetParam()))
            GTEST_SKIP() << "the processor lacks this SIMD level";
    }
    void TearDown() override { SetSimdLevel(best); }

    const SimdLevel best = ActiveSimdLevel();
};

// A word beyond the limit at every position of every length, so that whole registers and the
// scalar tail are both covered; words at the limit and of either sign are within.
TEST_P(DspHalfbandScan, WordsWithinFindsEveryWordBeyondTheLimit)
{
    constexpr double kLimit = 1e12;
    const double beyond[] = {
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::nextafter(kLimit, 2 * kLimit), -2 * kLimit};
    for (int n = 0; n <= 19; ++n)
    {
        std::vector<double> words(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            words[static_cast<std::size_t>(i)] = i % 2 == 0 ? kLimit : -kLimit * 0.5;
        ASSERT_TRUE(WordsWithin(words.data(), n, kLimit)) << "length " << n;
        for (int at = 0; at < n; ++at)
        {
            for (double bad : beyond)
            {
                const double kept = words[static_cast<std::size_t>(at)];
                words[static_cast<std::size_t>(at)] = bad;
                ASSERT_FALSE(WordsWithin(words.data(), n, kLimit))
                    << "length " << n << ", " << bad << " at " << at;
                words[static_cast<std::size_t>(at)] = kept;
            }
        }
    }
}

enum class Feed
{
    kSingleCalls,
    kInterpolate,
    kDecimate,
};

// Pushes 2 * pairs words (one large at pair `large`, the rest 0.5) the way `feed` says.
void Push(HalfbandFir& filter, Feed feed, int pairs, int large, double value)
{
    std::vector<double> first(static_cast<std::size_t>(pairs), 0.5), second(first), out(first), more(first);
    if (large >= 0 && large < pairs)
        first[static_cast<std::size_t>(large)] = value;
    switch (feed)
    {
    case Feed::kSingleCalls:
        for (int k = 0; k < pairs; ++k)
        {
            filter.Process(first[static_cast<std::size_t>(k)]);
            filter.Process(second[static_cast<std::size_t>(k)]);
        }
        break;
    case Feed::kInterpolate:
        filter.Interpolate(first.data(), out.data(), more.data(), pairs);
        break;
    case Feed::kDecimate:
        filter.Decimate(first.data(), second.data(), out.data(), pairs);
        break;
    }
}

// The large word stays in the 129-word line for the call that pushed it and 128 more: after its own
// pair and 63 more it is still there, one pair later it is gone.
TEST_P(DspHalfbandScan, IsWithinUntilALargeWordHasLeftTheLine)
{
    constexpr double kLimit = 1e12;
    for (Feed feed : {Feed::kSingleCalls, Feed::kInterpolate, Feed::kDecimate})
    {
        for (int warm : {0, 1, 300, 601})
        {
            SCOPED_TRACE(testing::Message() << "feed " << static_cast<int>(feed) << ", warm " << warm);
            HalfbandFir filter;
            for (int k = 0; k < warm; ++k)
                filter.Process(0.25);
            Push(filter, feed, 40, 39, 1e20); // the large word in the last pair
            EXPECT_FALSE(filter.IsWithin(kLimit));
            EXPECT_TRUE(filter.IsFinite());
            Push(filter, feed, 63, -1, 0.);
            EXPECT_FALSE(filter.IsWithin(kLimit));
            Push(filter, feed, 1, -1, 0.);
            EXPECT_TRUE(filter.IsWithin(kLimit));
            EXPECT_FALSE(filter.IsWithin(0.25));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, DspHalfbandScan,
                         testing::Values(SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512),
                         [](const testing::TestParamInfo<SimdLevel>& info)
                         { return std::string(SimdLevelName(info.param)); });

} // namespace
} // namespace dyx
