/*
 * Holds the half-band filter bit for bit to a slow 129-tap reference over ordinary and extreme
 * signals, then checks its measured response, its reset and its use in 2x oversampling. Filter and
 * reference get the same samples and resets in step, because the output depends on the history and
 * on an offset of 1e-15 whose sign flips on each call. That offset leaves a residue near 1e-15 in
 * the output, which sets the tolerances of the impulse and silence checks. The response tests
 * transform an impulse run through a fresh filter; the oversampling tests chain two filters at the
 * doubled rate.
 */
#include "dsp/HalfbandFir.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

namespace dyx
{
namespace
{

constexpr double kPi = 3.141592653589793;

// The taps at odd distances 1, 3, ..., 63 from the centre; the centre is 0.5, all others are 0.
constexpr double kOddTaps[32] = {
    0.317956, -0.105047, 0.061915, -0.043056, 0.032309, -0.025272, 0.020254, -0.01647,
    0.013505, -0.011119, 0.009163, -0.007542, 0.006187, -0.005051, 0.004099, -0.003301,
    0.002635, -0.002082, 0.001627, -0.001255, 0.000954, -0.000713, 0.000524, -0.000377,
    0.000264, -0.00018,  0.000118, -0.000075, 0.000045, -0.000025, 0.000012, -0.000005,
};

std::array<double, 129> Taps()
{
    // Zeroed first, since only the centre and the odd distances are written below; both end taps,
    // h[0] and h[128], stay 0.
    std::array<double, 129> h{};
    h[64] = 0.5;
    for (int i = 0; i < 32; ++i)
    {
        // Mirrored about 64: i = 0 fills 63 and 65, i = 31 fills 1 and 127.
        h[64 - (2 * i + 1)] = kOddTaps[i];
        h[64 + (2 * i + 1)] = kOddTaps[i];
    }
    return h;
}

// The filter as defined, without shortcuts: a shifting line and all 65 coefficient slots written
// and summed on every call.
class ReferenceHalfband
{
public:
    double Process(double x)
    {
        // Flipped before use, so the first call of a new object works with -1e-15.
        antiDenormal = -antiDenormal;
        const double d = antiDenormal;
        const std::array<double, 129> h = Taps();
        for (int j = 0; j <= 64; ++j)
        {
            coeffs[j] = h[j];
        }
        // Runs from the old end down, so that each word is copied on before its slot is
        // overwritten.
        for (int i = 128; i >= 1; --i)
        {
            line[i] = line[i - 1];
        }
        line[0] = x + d;
        double acc = 0.0;
        for (int j = 0; j < 64; ++j)
        {
            // The two words are added before the multiplication, so a pair can overflow to
            // infinity even under a small tap. Zero taps are multiplied too: 0 times infinity is
            // NaN, so a non-finite word spoils the sum wherever it stands. The order, outermost
            // pair first and centre last, fixes the rounding that the bit comparison relies on.
            acc += coeffs[j] * (line[j] + line[128 - j]);
        }
        acc += coeffs[64] * line[64];
        // Takes out only this call's offset; the earlier offsets still in the line have gone
        // through the taps and remain as residue.
        return acc - d;
    }

    // Leaves the sign of the offset as it is, so the output after a reset still depends on whether
    // the number of calls so far was even or odd.
    void Clear()
    {
        std::fill(std::begin(line), std::end(line), 0.0);
        std::fill(std::begin(coeffs), std::end(coeffs), 0.0);
    }

private:
    double antiDenormal = 1e-15;
    double line[129] = {};
    double coeffs[129] = {};
};

// The identity cases take their signal by this signature.
std::vector<double> Noise(int length, unsigned seed)
{
    return test::UniformNoise(length, 1., seed);
}

// Every 997th sample from a list of hard values: non-finite, near and past the overflow of a
// mirrored pair, denormal and signed zero.
std::vector<double> NoiseWithHardValues(int length, unsigned seed)
{
    // Two words of 0x1p1023 add up to 2^1024 and overflow, while two of 0x1.fffffffffffffp1022
    // give exactly the largest double.
    const double hard[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           0x1p1023,
                           -0x1p1023,
                           0x1.fffffffffffffp1022,
                           1e300,
                           std::numeric_limits<double>::denorm_min(),
                           -0.0};
    std::vector<double> samples = test::UniformNoise(length, 1., seed);
    for (int n = 0; n < length; n += 997)
    {
        // The spacing of 997 exceeds the 129-word line, so one hard value has left before the next
        // arrives. A length of 20000 gives 21 places, enough for each of the 11 values to appear.
        samples[n] = hard[(n / 997) % std::size(hard)];
    }
    return samples;
}

// Long runs of one value, so that both words of every mirrored pair hold it at once.
std::vector<double> SustainedRuns(double value, int length, unsigned seed)
{
    std::vector<double> samples = test::UniformNoise(length, 1., seed);
    for (int n = 0; n < length; ++n)
    {
        // Samples 300 to 599, 900 to 1199 and so on hold the value. A run of 300 outlasts the
        // 129-word line, so the line fills completely and then drains through mixed pairs.
        if ((n / 300) % 2 == 1)
        {
            samples[n] = value;
        }
    }
    return samples;
}

std::vector<double> SilenceAndTinyValues(int length, unsigned seed)
{
    std::vector<double> samples = test::UniformNoise(length, 1., seed);
    for (int n = 0; n < length; ++n)
    {
        // Values scaled by 1e-300 vanish when added to the 1e-15 offset, so both halves of the
        // signal leave the offset alone to drive the filter.
        samples[n] = (n / 500) % 2 == 0 ? 0.0 : samples[n] * 1e-300;
    }
    return samples;
}

struct IdentityCase
{
    const char* name;
    // A plain function pointer, so a lambda can be passed only if it captures nothing; the run
    // values are therefore written inside the lambdas.
    std::vector<double> (*make)(int length, unsigned seed);
};

class DspHalfbandIdentity : public testing::TestWithParam<IdentityCase>
{
};

TEST_P(DspHalfbandIdentity, BitIdenticalToTheDefinition)
{
    const std::vector<double> input = GetParam().make(20000, 7);
    HalfbandFir filter;
    ReferenceHalfband reference;
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        // Resets fall before samples 6006, 12013 and 18020. The odd period makes the number of
        // calls before them even, odd and even, so both signs of the offset are met at a reset.
        if (n % 6007 == 6006)
        {
            filter.Clear();
            reference.Clear();
        }
        const double actual = filter.Process(input[n]);
        const double expected = reference.Process(input[n]);
        // Comparing bits lets a NaN match an equal NaN, which == would refuse, and tells -0.0 from
        // 0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
            << "sample " << n << ": " << actual << " instead of " << expected;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DspHalfbandIdentity,
    testing::Values(IdentityCase{"Noise", Noise}, IdentityCase{"HardValues", NoiseWithHardValues},
                    IdentityCase{"SilenceAndTinyValues", SilenceAndTinyValues},
                    IdentityCase{"JustBelowPairOverflow", [](int length, unsigned seed)
                                 { return SustainedRuns(0x1.fffffffffffffp1022, length, seed); }},
                    IdentityCase{"PairOverflow", [](int length, unsigned seed)
                                 { return SustainedRuns(0x1p1023, length, seed); }},
                    IdentityCase{
                        "Infinity", [](int length, unsigned seed)
                        { return SustainedRuns(std::numeric_limits<double>::infinity(), length, seed); }}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

// The filter is taken by reference and keeps its state, so a second run continues where the first
// stopped. Output n belongs to call n.
std::vector<double> RunFilter(HalfbandFir& filter, const std::vector<double>& input)
{
    std::vector<double> output;
    output.reserve(input.size());
    for (double x : input)
    {
        output.push_back(filter.Process(x));
    }
    return output;
}

std::vector<double> Impulse(int length)
{
    std::vector<double> samples(length, 0.0);
    samples[0] = 1.0;
    return samples;
}

TEST(DspHalfband, ImpulseResponseIsTheTapsOneCallLate)
{
    HalfbandFir filter;
    const std::vector<double> output = RunFilter(filter, Impulse(300));
    const std::array<double, 129> h = Taps();
    // Output n is tap n: the sample pushed in a call meets the zero tap h[0] in that call.
    for (int n = 0; n < 129; ++n)
    {
        // The tolerance leaves room for the offset residue, which stays within 1.25e-15, and for
        // rounding.
        EXPECT_NEAR(output[n], h[n], 2e-15) << "call " << n;
    }
    EXPECT_NEAR(output[64], 0.5, 2e-15);
    for (int n = 129; n < 300; ++n)
    {
        EXPECT_LE(std::fabs(output[n]), 1.25e-15) << "call " << n;
    }
}

TEST(DspHalfband, ConstantInputSettlesToTheDcGain)
{
    HalfbandFir filter;
    const std::vector<double> output = RunFilter(filter, std::vector<double>(400, 1.0));
    // From call 128 on, all 129 words are input samples. The gain is the sum of the taps: 0.5 + 2
    // * 0.249997 = 0.999994.
    for (int n = 128; n < 400; ++n)
    {
        EXPECT_NEAR(output[n], 0.999994, 1e-12) << "call " << n;
    }
}

// Samples at odd distances from the centre have the opposite sign to the centre sample, so the
// taps subtract: 0.5 - 0.499994 = 0.000006, just under the limit of 1e-5.
TEST(DspHalfband, AlternatingInputSettlesNearZero)
{
    std::vector<double> input(400);
    for (int n = 0; n < 400; ++n)
    {
        input[n] = n % 2 == 0 ? 1.0 : -1.0;
    }
    HalfbandFir filter;
    const std::vector<double> output = RunFilter(filter, input);
    for (int n = 128; n < 400; ++n)
    {
        EXPECT_LT(std::fabs(output[n]), 1e-5) << "call " << n; // below -100 dB
    }
}

// The frequency response evaluated from the filter's measured impulse response.
class DspHalfbandResponse : public testing::Test
{
protected:
    DspHalfbandResponse()
    {
        HalfbandFir filter;
        // 129 calls bring out every tap, since tap n appears in call n.
        impulseResponse = RunFilter(filter, Impulse(129));
    }

    // Sums the Fourier transform at one frequency, given in cycles per sample, so 0.5 is the
    // highest meaningful value.
    double GainDb(double freq) const
    {
        std::complex<double> sum = 0.0;
        for (std::size_t n = 0; n < impulseResponse.size(); ++n)
        {
            sum += impulseResponse[n] * std::polar(1.0, -2.0 * kPi * freq * static_cast<double>(n));
        }
        return 20.0 * std::log10(std::abs(sum));
    }

    std::vector<double> impulseResponse;
};

TEST_F(DspHalfbandResponse, DcGain)
{
    EXPECT_NEAR(std::pow(10.0, GainDb(0.0) / 20.0), 0.999994, 1e-9);
}

TEST_F(DspHalfbandResponse, HalfPowerAtAQuarterOfTheRate)
{
    // At 0.25 an odd distance turns the phase by an odd number of quarter cycles, so each mirrored
    // pair cancels and only the centre tap is left: 20 * log10(0.5) = -6.02 dB.
    EXPECT_NEAR(GainDb(0.25), -6.02, 0.005);
}

TEST_F(DspHalfbandResponse, PassBandRipple)
{
    // Covers 0 to 0.22, the mirror image about 0.25 of the stop band from 0.28 to 0.5. The
    // amplitudes at mirrored frequencies add up to 1, so pass-band ripple and stop-band leakage
    // are tied: 0.00015 dB is a deviation of about 1.7e-5, and -96 dB is about 1.6e-5.
    for (int i = 0; i <= 2200; ++i)
    {
        const double freq = i * 0.0001;
        EXPECT_NEAR(GainDb(freq), 0.0, 0.00015) << "at " << freq;
    }
}

TEST_F(DspHalfbandResponse, StopBand)
{
    for (int i = 0; i <= 2200; ++i)
    {
        const double freq = 0.28 + i * 0.0001;
        EXPECT_LT(GainDb(freq), freq >= 0.29 ? -101.0 : -96.0) << "at " << freq;
    }
}

TEST(DspHalfband, ClearThenSilenceLeavesOnlyTheOffsetResidue)
{
    struct Case
    {
        int callsBefore;
        double firstOutput;
    };
    // An even number of calls leaves the offset at +1e-15, so the next call subtracts -1e-15.
    for (const Case& c : {Case{0, 1e-15}, Case{1000, 1e-15}, Case{1001, -1e-15}})
    {
        HalfbandFir filter;
        RunFilter(filter, test::UniformNoise(c.callsBefore, 1., 3));
        filter.Clear();
        const std::vector<double> output = RunFilter(filter, std::vector<double>(500, 0.0));
        // Exact, because the first word after a reset meets the zero tap h[0]: the sum is zero and
        // the output is just the offset subtracted.
        EXPECT_EQ(output[0], c.firstOutput) << c.callsBefore << " calls before";
        for (std::size_t n = 0; n < output.size(); ++n)
        {
            // The line's share of the residue stays smaller than the offset subtracted in the same
            // call, so the sign alternates from call to call, starting with that of the first
            // output.
            const double expectedSign = (n % 2 == 0) == (c.firstOutput > 0.0) ? 1.0 : -1.0;
            EXPECT_EQ(std::copysign(1.0, output[n]), expectedSign) << "call " << n;
            // Call 64, with the centre tap on the offset, comes closest to zero: 0.749997e-15.
            EXPECT_GE(std::fabs(output[n]), 0.7499e-15) << "call " << n;
            // Call 63 comes closest to this bound: the taps on one side are all filled but the
            // centre is not, which gives 1 + 0.249997 = 1.249997 times 1e-15.
            EXPECT_LE(std::fabs(output[n]), 1.25e-15) << "call " << n;
        }
    }
}

TEST(DspHalfband, ClearForgetsTheHistory)
{
    HalfbandFir used;
    // The count has to be even: after an odd number of calls the offset would have the opposite
    // sign to that of the fresh filter, and the exact comparison below would fail.
    RunFilter(used, test::UniformNoise(1000, 1., 4));
    used.Clear();
    HalfbandFir fresh;
    const std::vector<double> signal = test::UniformNoise(500, 1., 5);
    EXPECT_EQ(RunFilter(used, signal), RunFilter(fresh, signal));
}

TEST(DspHalfband, IsFiniteUntilANonFiniteSampleHasLeftTheLine)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        HalfbandFir filter;
        EXPECT_TRUE(filter.IsFinite());
        filter.Process(bad);
        // The sample stays in the line for the call that pushed it and 128 more.
        for (int n = 0; n < 128; ++n)
        {
            filter.Process(0.5);
            EXPECT_FALSE(filter.IsFinite()) << "call " << n;
        }
        // The 129th call after the bad sample pushes it out of the last slot.
        filter.Process(0.5);
        EXPECT_TRUE(filter.IsFinite());
        filter.Process(bad);
        filter.Clear();
        EXPECT_TRUE(filter.IsFinite());
        EXPECT_TRUE(std::isfinite(filter.Process(0.5)));
    }
}

// 2x oversampling as the chain runs it: zero stuffing into the up filter, the factor 2 that
// restores the level, the down filter, and every second output kept.
class DspOversamplingPair : public testing::Test
{
protected:
    double Process(double x)
    {
        double kept = 0.0;
        for (int j = 0; j < 2; ++j)
        {
            const double u = up.Process(j == 0 ? x : 0.0);
            upOutput.push_back(u);
            const double v = down.Process(u * 2.0);
            if (j == 0)
            {
                // The output of the first phase is kept. The two filters together delay by 128
                // calls, an even number, so a host sample comes out again in that phase.
                kept = v;
            }
        }
        return kept;
    }

    HalfbandFir up;
    HalfbandFir down;
    std::vector<double> upOutput; // at the doubled rate
};

TEST_F(DspOversamplingPair, DelaysBy64HostSamples)
{
    std::vector<double> output;
    for (double x : Impulse(200))
    {
        output.push_back(std::fabs(Process(x)));
    }
    // Each filter peaks 64 calls after its input; 128 calls at the doubled rate are 64 host
    // samples.
    EXPECT_EQ(std::max_element(output.begin(), output.end()) - output.begin(), 64);
}

TEST_F(DspOversamplingPair, SineAtAFifthOfTheRateKeepsItsLevel)
{
    // 200 host samples are 400 calls of each filter, more than the two 129-word lines need to fill
    // one after the other.
    constexpr int kSettle = 200;
    constexpr int kLength = 5000; // a whole number of periods
    double inPower = 0.0;
    double outPower = 0.0;
    for (int n = 0; n < kSettle + kLength; ++n)
    {
        const double x = std::sin(2.0 * kPi * 0.2 * n);
        const double y = Process(x);
        if (n >= kSettle)
        {
            EXPECT_NEAR(y, std::sin(2.0 * kPi * 0.2 * (n - 64)), 1.2e-5) << "sample " << n;
            inPower += x * x;
            outPower += y * y;
        }
    }
    // The power ratio can ignore the 64-sample delay because the sums span 1000 whole periods of 5
    // samples.
    EXPECT_NEAR(10.0 * std::log10(outPower / inPower), 0.0, 0.0001);
}

TEST_F(DspOversamplingPair, ZeroStuffingImageIsRemoved)
{
    constexpr int kSettle = 200;
    for (int n = 0; n < kSettle + 5000; ++n)
    {
        Process(std::sin(2.0 * kPi * 0.2 * n));
    }
    // Amplitudes at the doubled rate over 10000 samples, a whole number of periods of the signal
    // (0.1), its image (0.4) and the offset residue (0.5).
    const auto amplitude = [this](double freq)
    {
        std::complex<double> sum = 0.0;
        // Skips the settling part, counted twice because upOutput gets two entries per host
        // sample. Over whole periods the other tones cancel in the sum.
        for (std::size_t m = 2 * kSettle; m < upOutput.size(); ++m)
        {
            sum += upOutput[m] * std::polar(1.0, -2.0 * kPi * freq * static_cast<double>(m));
        }
        // A real sine splits evenly between positive and negative frequency, hence the factor 2.
        return 2.0 * std::abs(sum) / static_cast<double>(upOutput.size() - 2 * kSettle);
    };
    const double signal = amplitude(0.1);
    EXPECT_NEAR(signal, 0.5, 1e-5); // zero stuffing halves the level
    // Zero stuffing makes signal and image equally strong, so their ratio after the filter shows
    // the stop-band attenuation at 0.4.
    EXPECT_LT(20.0 * std::log10(amplitude(0.4) / signal), -100.0);
}

} // namespace
} // namespace dyx
