#include "dsp/TransferCurves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double LastSample(const TransferCurve& curve)
{
    return curve.samples[curve.count - 1];
}

struct HeaderCase
{
    const char* name;
    const TransferCurve* curve;
    float reserved;
    double scale; // the single-precision value as it acts once widened
    std::int32_t count;
};

class DspCurveHeader : public testing::TestWithParam<HeaderCase>
{
};

TEST_P(DspCurveHeader, Fields)
{
    const HeaderCase& c = GetParam();
    EXPECT_EQ(c.curve->inMin, 0.0f);
    EXPECT_EQ(c.curve->reserved, c.reserved);
    EXPECT_EQ(static_cast<double>(c.curve->scale), c.scale);
    EXPECT_EQ(c.curve->count, c.count);
}

TEST_P(DspCurveHeader, MonotonicNonNegativeFromZero)
{
    const TransferCurve& curve = *GetParam().curve;
    EXPECT_EQ(curve.samples[0], 0.0f);
    for (int k = 1; k < curve.count; ++k)
    {
        EXPECT_GT(curve.samples[k], curve.samples[k - 1]) << "sample " << k;
    }
}

TEST_P(DspCurveHeader, ExactAtSamplePositions)
{
    const TransferCurve& curve = *GetParam().curve;
    for (int k = 0; k < curve.count; ++k)
    {
        const double v = k / static_cast<double>(curve.scale);
        EXPECT_NEAR(LookupCurve(curve, v), curve.samples[k], 1e-12) << "sample " << k;
    }
}

TEST_P(DspCurveHeader, LinearBetweenSamples)
{
    const TransferCurve& curve = *GetParam().curve;
    for (int k = 0; k + 1 < curve.count; ++k)
    {
        const double v = (k + 0.25) / static_cast<double>(curve.scale);
        const double expected = 0.75 * curve.samples[k] + 0.25 * curve.samples[k + 1];
        EXPECT_NEAR(LookupCurve(curve, v), expected, 1e-12) << "between " << k << " and " << k + 1;
    }
}

TEST_P(DspCurveHeader, AtOrPastTheEndHoldsTheLastSampleExactly)
{
    const TransferCurve& curve = *GetParam().curve;
    const double scale = curve.scale;
    // From the last sample's index up to the largest index that still fits 32 bits.
    for (double idx :
         {static_cast<double>(curve.count - 1) + 1e-9, curve.count + 0.5, 1000.0, 1e6, 2147483647.0})
    {
        EXPECT_EQ(LookupCurve(curve, idx / scale), LastSample(curve)) << "index " << idx;
    }
}

TEST_P(DspCurveHeader, NaNAndIndicesOutsideThe32BitRangeReadSampleZero)
{
    const TransferCurve& curve = *GetParam().curve;
    const double scale = curve.scale;
    for (double v :
         {kNaN, -kNaN, kInf, -kInf, 1e300, -1e300, 2147483648.0 / scale, 3e9 / scale, -3e9 / scale})
    {
        EXPECT_EQ(LookupCurve(curve, v), 0.0) << "input " << v;
    }
}

TEST_P(DspCurveHeader, IndicesBelowTheCurveReadSampleZero)
{
    const TransferCurve& curve = *GetParam().curve;
    for (double v : {-1.0, -0.5, -1.0 / curve.scale})
    {
        EXPECT_EQ(LookupCurve(curve, v), 0.0) << "input " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllRecords, DspCurveHeader,
    testing::Values(
        HeaderCase{"InterstagePos", &gInterstageCurvePos, 0.5441829562187195f, 101.97000122070312, 100},
        HeaderCase{"InterstageNeg", &gInterstageCurveNeg, 2.201777935028076f, 101.97000122070312, 100},
        HeaderCase{"DetectorPos", &gDetectorCurvePos, 0.8333209753036499f, 142.14300537109375, 200},
        HeaderCase{"DetectorNeg", &gDetectorCurveNeg, 0.8333209753036499f, 142.14300537109375, 200}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(DspCurves, EachPairHoldsTheSameSamples)
{
    EXPECT_EQ(std::memcmp(gInterstageCurvePos.samples, gInterstageCurveNeg.samples, 100 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(gDetectorCurvePos.samples, gDetectorCurveNeg.samples, 200 * sizeof(float)), 0);
}

TEST(DspCurves, DetectorReadWithItsKnownHeaderEqualsBothRecords)
{
    // Every region of the read: below, each sample and between samples, the last interval, at and
    // past the end, beyond the 32-bit range, NaN.
    std::vector<double> inputs = {-1.0, -0.0, 0.0, kNaN, -kNaN, kInf, -kInf, 1e12, -1e12, 3e9};
    for (int k = 0; k <= 4 * kDetectorCurveCount; ++k)
        inputs.push_back(k / (4.0 * 142.14300537109375));
    for (double v : inputs)
    {
        const double read = LookupDetectorCurve(v);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read),
                  std::bit_cast<std::uint64_t>(LookupCurve(gDetectorCurvePos, v)))
            << "input " << v;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read),
                  std::bit_cast<std::uint64_t>(LookupCurve(gDetectorCurveNeg, v)))
            << "input " << v;
    }
}

// The two curves read with one comparison on their common path, each held to the general read
// through its records.
struct MagnitudeReadCase
{
    const char* name;
    double (*read)(double magnitude);
    const TransferCurve* records[2];
    double scale;
    // The single-precision magnitudes swept: every one the curve is read with as such.
    std::uint32_t sweepEnd;
};

double InterstageReadOfMagnitude(double magnitude)
{
    return ReadCurveOfMagnitude(gInterstageCurveWide, kInterstageCurveScale, magnitude);
}

class DspMagnitudeRead : public testing::TestWithParam<MagnitudeReadCase>
{
};

// Each read is held to both of its curve's records.
void ExpectSameAsRecords(const MagnitudeReadCase& c, double v)
{
    const std::uint64_t read = std::bit_cast<std::uint64_t>(c.read(v));
    for (const TransferCurve* record : c.records)
        EXPECT_EQ(read, std::bit_cast<std::uint64_t>(LookupCurve(*record, v))) << "input " << v;
}

// The detector reads every side-chain sample as the magnitude of a single-precision value (the
// side-chain filters' output): every such magnitude, all 2^31 of them (NaNs included), reads the
// same bits through the magnitude read as through the general one. The Interstage stage reads its
// warped sum, which lies in [0, 1]: every single-precision value there. Split over threads.
TEST_P(DspMagnitudeRead, EqualsTheGeneralReadForEverySweptSinglePrecisionMagnitude)
{
    const MagnitudeReadCase& c = GetParam();
    const std::uint32_t patterns = c.sweepEnd;
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::uint32_t> firstMismatch(threads, patterns);
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w)
    {
        workers.emplace_back(
            [&, w]
            {
                const std::uint32_t begin = static_cast<std::uint32_t>(std::uint64_t{patterns} * w / threads);
                const std::uint32_t end =
                    static_cast<std::uint32_t>(std::uint64_t{patterns} * (w + 1) / threads);
                for (std::uint32_t bits = begin; bits < end; ++bits)
                {
                    const double v = std::bit_cast<float>(bits);
                    const std::uint64_t read = std::bit_cast<std::uint64_t>(c.read(v));
                    if (read != std::bit_cast<std::uint64_t>(LookupCurve(*c.records[0], v)) ||
                        read != std::bit_cast<std::uint64_t>(LookupCurve(*c.records[1], v)))
                    {
                        firstMismatch[w] = bits;
                        return;
                    }
                }
            });
    }
    for (std::thread& t : workers)
        t.join();
    for (unsigned w = 0; w < threads; ++w)
        EXPECT_EQ(firstMismatch[w], patterns)
            << "first differing float bits " << std::hex << firstMismatch[w];
}

// And the magnitudes a double-precision caller can pass, around every boundary of the read: the
// last interval's end, the 32-bit range, infinity.
TEST_P(DspMagnitudeRead, EqualsTheGeneralReadAtItsBoundaries)
{
    const MagnitudeReadCase& c = GetParam();
    const double last = c.records[0]->count - 1;
    std::vector<double> inputs = {0.0,
                                  -0.0,
                                  1.0,
                                  kNaN,
                                  -kNaN,
                                  kInf,
                                  1e12,
                                  3e9,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min()};
    for (double idx : {last - 1, last, last + 1, 2147483647.0, 2147483648.0, 2147483649.0})
    {
        const double v = idx / c.scale;
        for (double near = v, k = 0; k < 4; ++k, near = std::nextafter(near, 0.0))
            inputs.push_back(near);
        for (double near = v, k = 0; k < 4; ++k, near = std::nextafter(near, kInf))
            inputs.push_back(near);
    }
    for (double v : inputs)
        ExpectSameAsRecords(c, v);
}

INSTANTIATE_TEST_SUITE_P(Curves, DspMagnitudeRead,
                         testing::Values(MagnitudeReadCase{"Detector",
                                                           &LookupDetectorCurveOfMagnitude,
                                                           {&gDetectorCurvePos, &gDetectorCurveNeg},
                                                           static_cast<double>(kDetectorCurveScale),
                                                           0x80000000u},
                                         MagnitudeReadCase{"Interstage",
                                                           &InterstageReadOfMagnitude,
                                                           {&gInterstageCurvePos, &gInterstageCurveNeg},
                                                           static_cast<double>(kInterstageCurveScale),
                                                           0x3F800001u}),
                         [](const testing::TestParamInfo<MagnitudeReadCase>& info)
                         { return std::string(info.param.name); });

// The stage itself against the record its sign picks, over sums the side-chain can carry: both
// signs of zero, the smallest and largest magnitudes, the curve's end, a sweep over twenty decades
// and broken ones.
TEST(DspInterstageShape, ShortcutEqualsTheReadThroughTheRecords)
{
    std::vector<double> sums = {0.0,  -0.0, std::numeric_limits<double>::denorm_min(), 1e-300, 1.0, 3.0,
                                kInf, kNaN, std::numeric_limits<double>::max()};
    // The sum at which the warped value reaches the last interval's start: v = s / (s + 3).
    const double lastStart = (kInterstageCurveCount - 1) / static_cast<double>(kInterstageCurveScale);
    const double crossing = 3.0 * lastStart / (1.0 - lastStart);
    for (double below = crossing, above = crossing, k = 0; k < 64; ++k)
    {
        sums.push_back(below = std::nextafter(below, 0.0));
        sums.push_back(above = std::nextafter(above, kInf));
    }
    for (double s = 1e-10; s < 1e10; s *= 1.0007)
        sums.push_back(s);
    for (double s : sums)
        for (double signed_ : {s, -s})
            EXPECT_EQ(std::bit_cast<std::uint64_t>(InterstageShape(signed_)),
                      std::bit_cast<std::uint64_t>(InterstageShapeThroughRecords(signed_)))
                << "sum " << signed_;
}

TEST(DspCurves, InterstageTableEntries)
{
    EXPECT_EQ(gInterstageCurves[0], &gInterstageCurvePos);
    EXPECT_EQ(gInterstageCurves[1], &gInterstageCurveNeg);
}

struct RowCase
{
    int index;
    float sample;
};

TEST(DspCurves, InterstageTellingRows)
{
    const RowCase rows[] = {{0, 0.0f},         {5, 0.035162162f}, {10, 0.070303254f}, {15, 0.10537024f},
                            {20, 0.14020078f}, {25, 0.17431445f}, {30, 0.20650098f},  {35, 0.23469916f},
                            {40, 0.25734764f}, {45, 0.27476388f}, {50, 0.2882923f},   {55, 0.29915878f},
                            {60, 0.30820107f}, {70, 0.3227709f},  {80, 0.33443144f},  {90, 0.34431177f},
                            {99, 0.35217863f}, {1, 0.007032952f}};
    for (const RowCase& row : rows)
    {
        EXPECT_EQ(gInterstageCurvePos.samples[row.index], row.sample) << "sample " << row.index;
    }
}

TEST(DspCurves, DetectorTellingRows)
{
    const RowCase rows[] = {{0, 0.0f},         {1, 0.0051002656f}, {2, 0.010382984f},  {3, 0.015465433f},
                            {4, 0.020715594f}, {5, 0.025780076f},  {20, 0.10166098f},  {40, 0.19893329f},
                            {60, 0.29230797f}, {80, 0.3820709f},   {100, 0.46835732f}, {120, 0.5511846f},
                            {140, 0.6304693f}, {160, 0.70603347f}, {180, 0.77760154f}, {182, 0.78452474f},
                            {185, 0.7942752f}, {190, 0.8091421f},  {199, 0.8333206f}};
    for (const RowCase& row : rows)
    {
        EXPECT_EQ(gDetectorCurvePos.samples[row.index], row.sample) << "sample " << row.index;
    }
}

// Shape checks that catch a mistyped sample anywhere in the lists.
TEST(DspCurves, InterstageStepsNeverGrow)
{
    const float* s = gInterstageCurvePos.samples;
    for (int k = 2; k < gInterstageCurvePos.count; ++k)
    {
        EXPECT_LE(s[k] - s[k - 1], s[k - 1] - s[k - 2] + 1e-9) << "sample " << k;
    }
}

TEST(DspCurves, DetectorStepsShrinkPairByPair)
{
    // Successive steps alternate in size, so the sum of two neighbouring steps is what shrinks.
    const float* s = gDetectorCurvePos.samples;
    for (int k = 3; k < gDetectorCurvePos.count; ++k)
    {
        EXPECT_LT(s[k] - s[k - 2], s[k - 1] - s[k - 3]) << "sample " << k;
        EXPECT_GT(s[k] - s[k - 1], 0.00254) << "sample " << k;
        EXPECT_LT(s[k] - s[k - 1], 0.00529) << "sample " << k;
    }
}

TEST(DspInterstageShape, Examples)
{
    struct Example
    {
        double s;
        double magnitude;
    };
    for (const Example& e : {Example{1.0, 0.3552}, Example{3.0, 0.5812}, Example{10.0, 0.6655}})
    {
        EXPECT_NEAR(InterstageShape(e.s), -e.magnitude, 5e-5) << "s " << e.s;
        EXPECT_NEAR(InterstageShape(-e.s), e.magnitude, 5e-5) << "s " << -e.s;
    }
}

TEST(DspInterstageShape, OddSymmetricAndInverting)
{
    for (double s = 1e-4; s < 1e5; s *= 1.37)
    {
        const double positive = InterstageShape(s);
        EXPECT_LT(positive, 0.0) << "s " << s;
        EXPECT_EQ(InterstageShape(-s), -positive) << "s " << s;
    }
}

TEST(DspInterstageShape, SmallSumsSeeTheLinearGain)
{
    // Twice the curve's initial slope over the warp's 3: 0.4781.
    EXPECT_NEAR(InterstageShape(1e-3) / 1e-3, -0.4781, 5e-4);
    EXPECT_NEAR(InterstageShape(-1e-3) / -1e-3, -0.4781, 5e-4);
}

TEST(DspInterstageShape, GrowsWithTheSumAndSaturates)
{
    const double ceiling = 2.0 * LastSample(gInterstageCurvePos);
    double previous = 0.0;
    for (double s = 1e-3; s < 1e7; s *= 1.1)
    {
        const double magnitude = -InterstageShape(s);
        EXPECT_GE(magnitude, previous) << "s " << s;
        EXPECT_LE(magnitude, ceiling) << "s " << s;
        previous = magnitude;
    }
    // The curve covers sums up to 100 and holds its last sample beyond.
    EXPECT_EQ(InterstageShape(150.0), -ceiling);
    EXPECT_EQ(InterstageShape(-1e300), ceiling);
}

TEST(DspInterstageShape, ZeroKeepsTheInvertedSign)
{
    EXPECT_EQ(InterstageShape(0.0), 0.0);
    EXPECT_TRUE(std::signbit(InterstageShape(0.0)));
    EXPECT_FALSE(std::signbit(InterstageShape(-0.0)));
}

TEST(DspInterstageShape, NonFiniteSumsGiveZero)
{
    // Infinity warps to NaN, and NaN reads the curve's first sample.
    for (double s : {kNaN, kInf, -kInf})
    {
        EXPECT_EQ(InterstageShape(s), 0.0) << "s " << s;
    }
}

} // namespace
} // namespace dyx
