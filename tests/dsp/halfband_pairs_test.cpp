#include "dsp/HalfbandDots.h"
#include "dsp/HalfbandFir.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

// The 2x block operations of the half-band filter (Interpolate, Decimate) against the same filter
// called once per sub-sample with Process: outputs and the line left behind must be identical to
// the bit, whatever the line held before, at every SIMD level and for every block length.

namespace dyx
{
namespace
{

std::uint64_t Bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

enum class Start
{
    kFresh,          // cleared: the stuffed words in the line are zeros, not offsets
    kSteady,         // many pairs already run: the stuffed words are all the offset
    kOddPhase,       // one call more than whole pairs: the streams are swapped
    kOutsizedInLine, // an overflowing word still in the line
};

enum class Signal
{
    kNoise,
    kHardValues, // NaN, infinities and overflowing words among the noise
    kTiny,       // silence and denormal-sized values
};

const char* Name(Start s)
{
    switch (s)
    {
    case Start::kFresh:
        return "Fresh";
    case Start::kSteady:
        return "Steady";
    case Start::kOddPhase:
        return "OddPhase";
    case Start::kOutsizedInLine:
        return "OutsizedInLine";
    }
    return "";
}

const char* Name(Signal s)
{
    switch (s)
    {
    case Signal::kNoise:
        return "Noise";
    case Signal::kHardValues:
        return "HardValues";
    case Signal::kTiny:
        return "Tiny";
    }
    return "";
}

std::vector<double> MakeSignal(Signal kind, int length, unsigned seed)
{
    std::vector<double> x = test::UniformNoise(length, 1., seed);
    if (kind == Signal::kHardValues)
    {
        // Around the outsized bound too: the largest word below 2^1023 is still summed in streams.
        const double hard[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               0x1p1023,
                               -std::numeric_limits<double>::max(),
                               1e300,
                               -0x1.fffffffffffffp1022};
        std::size_t next = 0;
        for (int n = 211; n < length; n += 331)
            x[static_cast<std::size_t>(n)] = hard[next++ % std::size(hard)];
    }
    if (kind == Signal::kTiny)
    {
        for (int n = 0; n < length; ++n)
            x[static_cast<std::size_t>(n)] =
                (n / 400) % 2 == 0 ? 0.0 : x[static_cast<std::size_t>(n)] * 1e-310;
    }
    return x;
}

void Prepare(Start start, HalfbandFir& a, HalfbandFir& b)
{
    const std::vector<double> warm = MakeSignal(Signal::kNoise, 300, 99);
    auto both = [&](double x)
    {
        a.Process(x);
        b.Process(x);
    };
    switch (start)
    {
    case Start::kFresh:
        break;
    case Start::kSteady:
        for (double x : warm)
        {
            both(x);
            both(0.0);
        }
        break;
    case Start::kOddPhase:
        for (double x : warm)
            both(x);
        both(0.25);
        break;
    case Start::kOutsizedInLine:
        for (double x : warm)
        {
            both(x);
            both(0.0);
        }
        both(0x1p1023);
        both(0.0);
        break;
    }
}

// Block lengths cycled through: the per-call path below eight pairs, whole and partial SIMD groups,
// and passes longer than one internal pass.
const int kLengths[] = {1, 2, 7, 8, 9, 15, 16, 17, 33, 255, 256, 257, 600, 3};

using Case = std::tuple<SimdLevel, Start, Signal>;

class DspHalfbandPairs : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!SetSimdLevel(std::get<0>(GetParam())))
            GTEST_SKIP() << "the processor lacks this SIMD level";
    }
    void TearDown() override { SetSimdLevel(best); }

    const SimdLevel best = ActiveSimdLevel();
};

TEST_P(DspHalfbandPairs, InterpolateEqualsProcessThenProcessOfZero)
{
    const auto [level, start, signal] = GetParam();
    const std::vector<double> x = MakeSignal(signal, 6000, 5);
    HalfbandFir fast, plain;
    Prepare(start, fast, plain);
    std::vector<double> first(x.size()), second(x.size());
    std::size_t done = 0;
    for (int b = 0; done < x.size(); ++b)
    {
        const int n =
            static_cast<int>(std::min<std::size_t>(kLengths[b % std::size(kLengths)], x.size() - done));
        fast.Interpolate(x.data() + done, first.data() + done, second.data() + done, n);
        for (int k = 0; k < n; ++k)
        {
            const std::size_t t = done + static_cast<std::size_t>(k);
            const double p0 = plain.Process(x[t]);
            const double p1 = plain.Process(0.0);
            ASSERT_EQ(Bits(first[t]), Bits(p0))
                << "first sub-sample of pair " << t << " (block of " << n << ")";
            ASSERT_EQ(Bits(second[t]), Bits(p1))
                << "second sub-sample of pair " << t << " (block of " << n << ")";
        }
        done += static_cast<std::size_t>(n);
    }
    // The line left behind is the same too: single calls afterwards agree.
    for (int k = 0; k < 300; ++k)
        ASSERT_EQ(Bits(fast.Process(k % 3 == 0 ? 0.5 : 0.0)), Bits(plain.Process(k % 3 == 0 ? 0.5 : 0.0)))
            << k;
    EXPECT_EQ(fast.IsFinite(), plain.IsFinite());
}

TEST_P(DspHalfbandPairs, DecimateEqualsTwoProcessCallsKeepingTheFirst)
{
    const auto [level, start, signal] = GetParam();
    const std::vector<double> first = MakeSignal(signal, 6000, 6);
    const std::vector<double> second = MakeSignal(signal, 6000, 7);
    HalfbandFir fast, plain;
    Prepare(start, fast, plain);
    std::vector<double> out(first.size());
    std::size_t done = 0;
    for (int b = 0; done < first.size(); ++b)
    {
        const int n = static_cast<int>(
            std::min<std::size_t>(kLengths[(b + 5) % std::size(kLengths)], first.size() - done));
        fast.Decimate(first.data() + done, second.data() + done, out.data() + done, n);
        for (int k = 0; k < n; ++k)
        {
            const std::size_t t = done + static_cast<std::size_t>(k);
            const double kept = plain.Process(first[t]);
            plain.Process(second[t]);
            ASSERT_EQ(Bits(out[t]), Bits(kept)) << "pair " << t << " (block of " << n << ")";
        }
        done += static_cast<std::size_t>(n);
    }
    for (int k = 0; k < 300; ++k)
        ASSERT_EQ(Bits(fast.Process(k * 0.001)), Bits(plain.Process(k * 0.001))) << k;
    EXPECT_EQ(fast.IsFinite(), plain.IsFinite());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DspHalfbandPairs,
    testing::Combine(testing::Values(SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512),
                     testing::Values(Start::kFresh, Start::kSteady, Start::kOddPhase, Start::kOutsizedInLine),
                     testing::Values(Signal::kNoise, Signal::kHardValues, Signal::kTiny)),
    [](const testing::TestParamInfo<Case>& info)
    {
        return std::string(SimdLevelName(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param)) +
               "_" + Name(std::get<2>(info.param));
    });

// The dot products themselves against their definition, summed one output at a time here: at every
// level, with a at each word of a 64-byte line (on a line's start the AVX-512 level shuffles its
// windows out of whole lines, elsewhere it loads them), for lengths around the groups' sizes.
TEST(DspHalfbandPairs, DotsEqualTheirDefinitionAtEveryAlignment)
{
    const SimdLevel best = ActiveSimdLevel();
    const int lengths[] = {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 100, 256};
    const double offset = -1e-15;
    // Room for a[-64] and a[255] past up to two lines' worth of shift: the line's and a's own.
    const std::vector<double> words = test::UniformNoise(64 + 8 + 256 + 8, 1., 11);
    const std::vector<double> centres = test::UniformNoise(256, 1., 12);
    std::vector<double> line(words.size() + 16);
    const auto misaligned = reinterpret_cast<std::uintptr_t>(line.data()) / sizeof(double) % 8;
    const std::size_t lineStart = (8 - misaligned) % 8;
    for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512})
    {
        if (!SetSimdLevel(level))
            continue;
        for (std::size_t shift = 0; shift < 8; ++shift)
        {
            std::copy(words.begin(), words.end(),
                      line.begin() + static_cast<std::ptrdiff_t>(lineStart + shift));
            const double* a = line.data() + lineStart + shift + 72;
            for (int n : lengths)
            {
                std::vector<double> out(static_cast<std::size_t>(n));
                HalfbandDots(a, centres.data(), offset, out.data(), n);
                for (int k = 0; k < n; ++k)
                {
                    double acc = gHalfbandCoeffs[1] * (a[k] + a[k - 63]);
                    for (int i = 1; i < 32; ++i)
                        acc += gHalfbandCoeffs[2 * i + 1] * (a[k - i] + a[k - 63 + i]);
                    acc += 0.5 * centres[static_cast<std::size_t>(k)];
                    ASSERT_EQ(Bits(out[static_cast<std::size_t>(k)]), Bits(acc - offset))
                        << SimdLevelName(level) << ", a " << shift << " words into a line, length " << n
                        << ", output " << k;
                }
            }
        }
    }
    SetSimdLevel(best);
}

// The offset words that fill the streams, and the check that sends outsized runs to the per-call
// path: a hard word at every position of every length, so that whole registers and the scalar
// tail are both covered at every level.
TEST(DspHalfbandPairs, OffsetWordsFindEveryOutsizedWord)
{
    const SimdLevel best = ActiveSimdLevel();
    const double hard[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
                           0x1p1023, -0x1p1023, std::numeric_limits<double>::max()};
    const double largestWithin = 0x1.fffffffffffffp1022;
    for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512})
    {
        if (!SetSimdLevel(level))
            continue;
        for (int n = 0; n <= 19; ++n)
        {
            std::vector<double> x(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k)
                x[static_cast<std::size_t>(k)] = k % 2 == 0 ? 0.25 * k : -largestWithin;
            std::vector<double> out(x.size());
            ASSERT_TRUE(HalfbandOffsetWords(x.data(), 1e-15, out.data(), n))
                << SimdLevelName(level) << " " << n;
            for (int k = 0; k < n; ++k)
                ASSERT_EQ(Bits(out[static_cast<std::size_t>(k)]),
                          Bits(x[static_cast<std::size_t>(k)] + 1e-15))
                    << k;
            for (int at = 0; at < n; ++at)
            {
                for (double h : hard)
                {
                    std::vector<double> y = x;
                    y[static_cast<std::size_t>(at)] = h;
                    EXPECT_FALSE(HalfbandOffsetWords(y.data(), -1e-15, out.data(), n))
                        << SimdLevelName(level) << " length " << n << ", " << h << " at " << at;
                }
            }
        }
    }
    SetSimdLevel(best);
}

TEST(DspHalfbandPairs, LevelsAreReportedAndForcedHonestly)
{
    const SimdLevel best = ActiveSimdLevel();
    EXPECT_TRUE(SimdLevelAvailable(SimdLevel::kSse2));
    EXPECT_TRUE(SimdLevelAvailable(best));
    EXPECT_TRUE(SetSimdLevel(SimdLevel::kSse2));
    EXPECT_EQ(ActiveSimdLevel(), SimdLevel::kSse2);
    EXPECT_EQ(SetSimdLevel(SimdLevel::kAvx2), SimdLevelAvailable(SimdLevel::kAvx2));
    EXPECT_EQ(SetSimdLevel(SimdLevel::kAvx512), SimdLevelAvailable(SimdLevel::kAvx512));
    // A processor with AVX-512 has AVX2 too, and the best level is the widest one offered.
    if (SimdLevelAvailable(SimdLevel::kAvx512))
    {
        EXPECT_TRUE(SimdLevelAvailable(SimdLevel::kAvx2));
    }
    SetSimdLevel(best);
    EXPECT_EQ(ActiveSimdLevel(), best);
}

} // namespace
} // namespace dyx
