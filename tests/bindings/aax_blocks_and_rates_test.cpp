// What a host may do with block sizes and sample rates: blocks longer than any before are processed
// as the same stream (no reset, no allocation), a host may announce its largest block (even an
// absurd one) before audio starts, and rates at which the side-chain filters would pass the Nyquist
// frequency are refused at instantiation.

#include "bindings/aax/HostSimulator.h"
#include "plugin/DYX.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace dyx
{
namespace
{

// The block tests all run at this rate; the rate tests pass their own to Programme. Its Nyquist
// frequency of 22050 Hz leaves room for the 9 kHz tone.
constexpr double kRate = 44100.;

struct Stereo
{
    std::vector<float> left, right;
    // Compares both channels element by element with no tolerance, so one differing sample makes
    // two signals unequal, and a NaN is unequal even to itself.
    bool operator==(const Stereo&) const = default;
};

// The generator is seeded anew on each call, so equal arguments give equal signals and separately
// rendered hosts can be compared exactly. The channels differ in tone and noise, so swapped or
// mixed channels would show. The frame count must not be negative, as it is cast to an unsigned
// size.
Stereo Programme(int frames, double sampleRate = kRate)
{
    Stereo x{std::vector<float>(static_cast<std::size_t>(frames)),
             std::vector<float>(static_cast<std::size_t>(frames))};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    for (int i = 0; i < frames; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        x.left[k] = static_cast<float>(test::SineSample(110., 0.5, i, sampleRate)) + noise(rng);
        x.right[k] = static_cast<float>(test::SineSample(9000., 0.5, i, sampleRate)) + noise(rng);
    }
    return x;
}

// Compressing hard, so that a reset of the detector mid-stream shows in the samples.
void CompressHard(HostSimulator& host, bool oversampling)
{
    // A failed ASSERT in a void helper leaves only the helper: the calling test carries on, with
    // the failure recorded.
    ASSERT_EQ(host.SetParameterNormalised("1", 0.5), kAAXSuccess); // Input 30 dB
    ASSERT_EQ(host.SetParameterNormalised("5", 1.), kAAXSuccess);  // 12:1
    ASSERT_EQ(host.SetParameterNormalised("14", oversampling ? 1. : 0.), kAAXSuccess);
}

// Cuts the programme into blocks, repeating the given lengths until every frame is rendered. The
// list must not be empty, and its lengths must be positive, as a zero would never advance the
// position.
Stereo RenderInBlocks(HostSimulator& host, const Stereo& in, const std::vector<int>& blocks)
{
    Stereo out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    std::size_t at = 0;
    for (std::size_t b = 0; at < in.left.size(); ++b)
    {
        // The last block is cut to the frames left. With 30000 frames and the growing list of
        // seven lengths, one pass takes 15933 frames; the second pass reaches its 9000 with 7434
        // left, so 7434 are rendered.
        const int n = std::min(blocks[b % blocks.size()], static_cast<int>(in.left.size() - at));
        const float* inputs[] = {in.left.data() + at, in.right.data() + at};
        float* outputs[] = {out.left.data() + at, out.right.data() + at};
        host.Render(inputs, outputs, n);
        at += static_cast<std::size_t>(n);
    }
    return out;
}

TEST(AAXBlocks, ABlockLongerThanAnyBeforeContinuesTheStream)
{
    const Stereo in = Programme(30000);
    // Both settings are run with a fresh pair of hosts, so no filter or detector state carries
    // over from one pass to the next.
    for (const bool oversampling : {false, true})
    {
        SCOPED_TRACE(oversampling);
        HostSimulator even;
        ASSERT_EQ(even.Instantiate(2, kRate), kAAXSuccess);
        CompressHard(even, oversampling);
        HostSimulator growing;
        ASSERT_EQ(growing.Instantiate(2, kRate), kAAXSuccess);
        CompressHard(growing, oversampling);
        // Blocks of 512, then ever longer ones, beyond the buffers the binding has.
        const Stereo a = RenderInBlocks(even, in, {512});
        // The lengths rise, fall back and rise again, so the state must also survive a short block
        // that follows a long one.
        const Stereo b = RenderInBlocks(growing, in, {512, 512, 1000, 4096, 513, 9000, 300});
        EXPECT_TRUE(a == b);
        // Rendering 9000 frames at once leaves the announced block length alone: a long block is
        // handled without raising it.
        EXPECT_EQ(growing.Plugin().GetBlockLength(), IPlugProcessor::kInitialBlockLength);
    }
}

TEST(AAXBlocks, TheHostsAnnouncedLargestBlockSizesTheBuffersBeforeAudio)
{
    struct Case
    {
        // Given to Instantiate, hence known before the first Render.
        int announced;
        int length;
    };
    const Stereo in = Programme(20000);
    HostSimulator reference;
    ASSERT_EQ(reference.Instantiate(2, kRate), kAAXSuccess);
    CompressHard(reference, true);
    const Stereo expected = RenderInBlocks(reference, in, {512});

    // Zero and a negative number give 512, a usable number is taken as it stands even when small,
    // and a billion is capped at the maximum.
    for (const Case c : {Case{0, 512}, Case{2048, 2048}, Case{32, 32}, Case{-1, 512},
                         Case{1'000'000'000, IPlugProcessor::kMaxBlockLength}})
    {
        SCOPED_TRACE(c.announced);
        HostSimulator host;
        ASSERT_EQ(host.Instantiate(2, kRate, nullptr, c.announced), kAAXSuccess);
        EXPECT_EQ(host.Plugin().GetBlockLength(), c.length);
        CompressHard(host, true);
        // With 32 announced, the first block is 128 times longer than promised, and the output
        // must still equal the reference rendered in blocks of 512.
        EXPECT_TRUE(RenderInBlocks(host, in, {4096, 1, 700}) == expected);
    }
}

TEST(AAXBlocks, ALongerBlockAllocatesNothingOnTheAudioThread)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, kRate), kAAXSuccess);
    CompressHard(host, true);
    const Stereo in = Programme(40000);
    Stereo out = in;
    const float* inputs[] = {in.left.data(), in.right.data()};
    float* outputs[] = {out.left.data(), out.right.data()};
    // A first short block outside the counter, so the measured call differs from it only in
    // length: 40000 frames against 256.
    host.Render(inputs, outputs, 256, in.left.data());
    {
        test::AllocationCounter counter;
        host.Render(inputs, outputs, 40000, in.left.data());
        EXPECT_EQ(counter.Count(), 0u);
    }
    // The switch is made before the second counter exists, so that counter sees only the bypassed
    // render.
    host.SetMasterBypass(true);
    test::AllocationCounter counter;
    host.Render(inputs, outputs, 40000);
    EXPECT_EQ(counter.Count(), 0u);
}

// Every filter the chain can set at its highest frequency, boosted: the side-chain's 10 kHz peak,
// Mid Freq at 10 kHz with +6 dB.
void HighestFilters(HostSimulator& host)
{
    ASSERT_EQ(host.SetParameterNormalised("10", 0.), kAAXSuccess); // High Frequency -10 dB: +10 dB boost
    ASSERT_EQ(host.SetParameterNormalised("8", 1.), kAAXSuccess);  // Mid Freq 10 kHz
    ASSERT_EQ(host.SetParameterNormalised("9", 1.), kAAXSuccess);  // Mid Gain +6 dB
    // Raises the level into the detector. Ratio stays at its default here, unlike in CompressHard.
    ASSERT_EQ(host.SetParameterNormalised("1", 0.5), kAAXSuccess);
}

TEST(AAXSampleRates, RatesWhoseNyquistTheSidechainFiltersReachAreRefused)
{
    // At 20000 Hz the Nyquist frequency is exactly the filters' 10 kHz, and that is refused too:
    // the rate must lie above twice the top frequency, not at it.
    for (const double rate : {8000., 11025., 16000., 20000.})
    {
        SCOPED_TRACE(rate);
        HostSimulator host;
        EXPECT_EQ(host.Instantiate(2, rate), kAAXErrorInvalidArgument);
        EXPECT_EQ(host.Instantiate(1, rate), kAAXErrorInvalidArgument);
        // A refused instantiation leaves no half-registered parameters behind.
        EXPECT_TRUE(host.Parameters().empty());
        EXPECT_FALSE(DYX().IsSampleRateSupported(rate));
    }
}

TEST(AAXSampleRates, RatesAboveTheHighestAreRefusedLikeTooLowOnes)
{
    struct Case
    {
        double rate;
        bool accepted;
    };
    // The upper limit is inclusive and exact: the next representable double above it is already
    // refused.
    for (const Case c :
         {Case{DYX::kMaxSampleRate, true}, Case{384000., true},
          Case{std::nextafter(DYX::kMaxSampleRate, 1e9), false}, Case{1e6, false}, Case{1e300, false}})
    {
        SCOPED_TRACE(c.rate);
        HostSimulator host;
        EXPECT_EQ(host.Instantiate(2, c.rate) == kAAXSuccess, c.accepted);
        EXPECT_EQ(DYX().IsSampleRateSupported(c.rate), c.accepted);
    }
}

TEST(AAXSampleRates, TheLowestRatesAcceptedGiveFiniteOutputWithEveryFilterAtItsTop)
{
    // The lowest rate has a Nyquist frequency of 11025 Hz, only about 1 kHz above the highest
    // filter setting.
    for (const double rate : {22050., 24000., 32000., 44100.})
    {
        for (const bool oversampling : {false, true})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, oversampling " << oversampling);
            HostSimulator host;
            ASSERT_EQ(host.Instantiate(2, rate), kAAXSuccess);
            HighestFilters(host);
            ASSERT_EQ(host.SetParameterNormalised("14", oversampling ? 1. : 0.), kAAXSuccess);
            // As many frames as the rate has hertz, so one second of sound at every rate.
            const Stereo in = Programme(static_cast<int>(rate), rate);
            const Stereo out = RenderInBlocks(host, in, {512});
            for (std::size_t i = 0; i < out.left.size(); ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << "frame " << i;
            // The detector hears the 9 kHz tone through the boosted filters and compresses.
            EXPECT_LT(static_cast<const DYX&>(host.Plugin()).LastGainReductionDb(), -3.);
        }
    }
}

TEST(AAXRecovery, AHugeSampleFromTheHostIsForgottenWithinOneBlock)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, kRate), kAAXSuccess);
    // A factor of about 31.6, enough to push FLT_MAX beyond the float range, so the first block
    // may well hold infinities.
    ASSERT_EQ(host.SetParameterNormalised("2", 1.), kAAXSuccess); // Output +30 dB
    Stereo in = Programme(4096);
    in.left[100] = FLT_MAX;
    in.right[101] = -1e30f;
    Stereo out = RenderInBlocks(host, in, {256});
    // Both huge samples, at frames 100 and 101, lie in the first block of 256. That block is left
    // unchecked; from frame 256 on every sample must be finite, which fails if a filter or the
    // detector keeps an infinity or NaN in its state.
    for (std::size_t i = 256; i < out.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << "frame " << i;
}

} // namespace
} // namespace dyx
