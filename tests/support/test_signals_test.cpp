// The shared test signals: the properties the suites that use them rely on.

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace dyx::test
{
namespace
{

// The noise is used in double and in float: its steps must be exact in float, so that a float
// computation of the same step (k / 2^23 - 1 in float arithmetic) gives the same samples.
TEST(TestSignals, LcgNoiseIsExactInFloatAndStaysInsideMinusOneToOne)
{
    LcgNoise noise(12345);
    std::uint32_t state = 12345;
    for (int i = 0; i < 100000; ++i)
    {
        const double x = noise.Next();
        state = state * 1664525u + 1013904223u;
        const float inFloat = static_cast<float>(state >> 8) / 8388608.f - 1.f;
        ASSERT_EQ(static_cast<double>(static_cast<float>(x)), x) << i;
        ASSERT_EQ(static_cast<float>(x), inFloat) << i;
        ASSERT_GE(x, -1.);
        ASSERT_LT(x, 1.);
    }
}

TEST(TestSignals, GatedSineIsSilentThroughEvenPeriodsAndTheSineThroughOdd)
{
    const std::vector<float> gated = GatedSine(1000., 0.8, 100, 400, 44100.);
    const std::vector<float> sine = SineFloat(1000., 0.8, 400, 44100.);
    ASSERT_EQ(gated.size(), 400u);
    for (std::size_t i = 0; i < gated.size(); ++i)
        EXPECT_EQ(gated[i], (i / 100) % 2 ? sine[i] : 0.f) << i;
}

// The burst is on strictly inside its window, and each channel is its own tone.
TEST(TestSignals, SwellingTonesRiseWithTheirBurstAndDifferPerChannel)
{
    const double rate = 1000.;
    const auto tones = SwellingTones(2, 1000, rate, {1., 0.2, 0.3});
    ASSERT_EQ(tones.size(), 2u);
    const auto level = [&](int i)
    { return tones[0][static_cast<std::size_t>(i)] / SineAtTime(220., 1., i / rate); };
    // Frames where the 220 Hz phase is near a peak (0.22 i is 0.26 past a whole turn).
    EXPECT_NEAR(level(133), 0.05 + 0.133, 1e-6);
    EXPECT_NEAR(level(283), 0.05 + 0.283 + 0.3, 1e-6);
    EXPECT_NEAR(level(333), 0.05 + 0.333, 1e-6);
    EXPECT_NE(tones[0], tones[1]);
}

} // namespace
} // namespace dyx::test
