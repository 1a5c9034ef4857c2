/*
 * Runs signals through Biquad and checks how its coefficients follow its settings. MeasuredGainDb
 * turns a filter and a frequency into a gain in dB, which the response table, the wide band-pass
 * fixture and the unknown-type test hold against expected figures; runs of noise check
 * pass-through and the undoing of a boost by a cut. The other tests make a sequence of setter
 * calls, then compare fields, coefficients and state words with those of a reference filter. No
 * filter is carried over from one test to the next, so the tests may run in any order.
 */
#include "dsp/Biquad.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace dyx
{
namespace
{

constexpr double kPi = 3.141592653589793;
constexpr double kRate = 44100.0;
constexpr double kSilent = -std::numeric_limits<double>::infinity(); // a zero of the response

// Steady-state gain in dB at `freq` cycles per sample: a cosine runs through the filter for one
// second to settle, then output and input power are compared over the next second, a whole number
// of periods for every probe frequency used here.
double MeasuredGainDb(Biquad filter, double freq)
{
    // The filter arrives by value, so the caller's state is untouched, and whatever state the copy
    // brings along has the settling second to die away.
    constexpr int kSettle = 44100;
    // Must stay equal to kRate in value: a tone of hz / kRate cycles per sample then completes
    // exactly hz periods in the window, and a probe of 0.1 completes 4410. With a partial period
    // left over, the phase shift of the filter would leak into the power ratio.
    constexpr int kLength = 44100;
    double inPower = 0.0;
    double outPower = 0.0;
    for (int n = 0; n < kSettle + kLength; ++n)
    {
        // At frequency 0 this is the constant 0.5 cos 0.25, about 0.484, and at 0.5 it alternates
        // between plus and minus that value, so the input power is above zero at both ends of the
        // band and can be divided by.
        const float x = static_cast<float>(0.5 * std::cos(2.0 * kPi * freq * n + 0.25));
        const float y = filter.Process(x);
        if (n >= kSettle)
        {
            inPower += static_cast<double>(x) * x;
            outPower += static_cast<double>(y) * y;
        }
    }
    // Both sums cover the same number of samples, so the count cancels. The ratio is one of
    // powers, hence 10 and not 20; an output of exactly zero gives minus infinity, which still
    // passes the check for silent probes.
    return 10.0 * std::log10(outPower / inPower);
}

// Compares exactly, without tolerance, because equal settings must go through the same arithmetic.
// It takes 0.0 and -0.0 as equal; where that difference counts, DspBiquadRepeat compares bits
// instead.
void ExpectSameCoefficients(const Biquad& actual, const Biquad& expected)
{
    EXPECT_EQ(actual.a0, expected.a0);
    EXPECT_EQ(actual.a1, expected.a1);
    EXPECT_EQ(actual.a2, expected.a2);
    EXPECT_EQ(actual.b1, expected.b1);
    EXPECT_EQ(actual.b2, expected.b2);
}

TEST(DspBiquad, DefaultFilterPassesInputUnchanged)
{
    Biquad filter;
    for (float x : test::UniformNoise(1000, 1.f, 1))
    {
        // Exact equality: the default coefficients must not even round the sample.
        ASSERT_EQ(filter.Process(x), x);
    }
    EXPECT_EQ(filter.type, kBiquadLowpass);
    EXPECT_EQ(filter.freq, 0.5);
    EXPECT_EQ(filter.Q, 0.707);
    EXPECT_EQ(filter.gainDb, 0.0);
}

struct ResponseCase
{
    const char* name;
    std::int32_t type;
    double freq;
    double gainDb;
    double probe; // cycles per sample
    // In dB; kSilent marks a zero of the response, which is checked against a ceiling instead of a
    // value.
    double expectedDb;
};

class DspBiquadResponse : public testing::TestWithParam<ResponseCase>
{
};

TEST_P(DspBiquadResponse, MeasuredGainAtProbe)
{
    const ResponseCase& c = GetParam();
    const double measured = MeasuredGainDb(Biquad(c.type, c.freq, 0.707, c.gainDb), c.probe);
    // A tolerance around minus infinity cannot work, since a finite measurement is infinitely far
    // from it. Rounding to float leaves a small residue at a true zero, so anything below -90 dB
    // counts as silent.
    if (c.expectedDb == kSilent)
    {
        EXPECT_LT(measured, -90.0);
    }
    else
    {
        // The cutoff cases expect -3.01 because 20 log10(0.707) is -3.012, which is within the
        // tolerance.
        EXPECT_NEAR(measured, c.expectedDb, 0.01);
    }
}

// Q 0.707 puts a low- or high-pass's cutoff 3 dB down; the gain types reach their full +-6 dB at the
// centre (peak), at DC (low shelf) or at the Nyquist frequency (high shelf) and are flat elsewhere.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, DspBiquadResponse,
    testing::Values(ResponseCase{"LowpassDc", kBiquadLowpass, 0.1, 0.0, 0.0, 0.0},
                    ResponseCase{"LowpassCutoff", kBiquadLowpass, 0.1, 0.0, 0.1, -3.01},
                    ResponseCase{"LowpassNyquist", kBiquadLowpass, 0.1, 0.0, 0.5, kSilent},
                    ResponseCase{"HighpassDc", kBiquadHighpass, 0.1, 0.0, 0.0, kSilent},
                    ResponseCase{"HighpassCutoff", kBiquadHighpass, 0.1, 0.0, 0.1, -3.01},
                    ResponseCase{"HighpassNyquist", kBiquadHighpass, 0.1, 0.0, 0.5, 0.0},
                    ResponseCase{"BandpassDc", kBiquadBandpass, 0.1, 0.0, 0.0, kSilent},
                    ResponseCase{"BandpassCentre", kBiquadBandpass, 0.1, 0.0, 0.1, 0.0},
                    ResponseCase{"BandpassNyquist", kBiquadBandpass, 0.1, 0.0, 0.5, kSilent},
                    ResponseCase{"NotchDc", kBiquadNotch, 0.1, 0.0, 0.0, 0.0},
                    ResponseCase{"NotchCentre", kBiquadNotch, 0.1, 0.0, 0.1, kSilent},
                    ResponseCase{"NotchNyquist", kBiquadNotch, 0.1, 0.0, 0.5, 0.0},
                    ResponseCase{"PeakBoostCentre", kBiquadPeak, 0.1, 6.0, 0.1, 6.0},
                    ResponseCase{"PeakBoostDc", kBiquadPeak, 0.1, 6.0, 0.0, 0.0},
                    ResponseCase{"PeakBoostNyquist", kBiquadPeak, 0.1, 6.0, 0.5, 0.0},
                    ResponseCase{"PeakCutCentre", kBiquadPeak, 0.1, -6.0, 0.1, -6.0},
                    ResponseCase{"PeakCutDc", kBiquadPeak, 0.1, -6.0, 0.0, 0.0},
                    ResponseCase{"LowShelfBoostDc", kBiquadLowShelf, 0.1, 6.0, 0.0, 6.0},
                    ResponseCase{"LowShelfBoostNyquist", kBiquadLowShelf, 0.1, 6.0, 0.5, 0.0},
                    ResponseCase{"LowShelfCutDc", kBiquadLowShelf, 0.1, -6.0, 0.0, -6.0},
                    ResponseCase{"LowShelfCutNyquist", kBiquadLowShelf, 0.1, -6.0, 0.5, 0.0},
                    ResponseCase{"HighShelfBoostDc", kBiquadHighShelf, 0.1, 6.0, 0.0, 0.0},
                    ResponseCase{"HighShelfBoostNyquist", kBiquadHighShelf, 0.1, 6.0, 0.5, 6.0},
                    ResponseCase{"HighShelfCutDc", kBiquadHighShelf, 0.1, -6.0, 0.0, 0.0},
                    ResponseCase{"HighShelfCutNyquist", kBiquadHighShelf, 0.1, -6.0, 0.5, -6.0}),
    [](const testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

// The chain's input band-pass: so wide that it only blocks DC and the lowest frequencies.
class DspBiquadWideBandpass : public testing::Test
{
protected:
    // The settings and probes of the filter are in cycles per sample, so hertz are divided by the
    // rate. Pass whole hertz only, or the measuring window no longer holds whole periods.
    double GainDbAt(double hz) const { return MeasuredGainDb(filter, hz / kRate); }

    Biquad filter{kBiquadBandpass, 5000.0 / kRate, 0.001, 0.0};
};

TEST_F(DspBiquadWideBandpass, LowEndRollOff)
{
    // 5 Hz lies 1000 times below the centre, and Q 0.001 times that ratio is 1, which puts the
    // response about 3 dB down. At 20 Hz the product is only 0.25, and the loss shrinks to about
    // 0.3 dB.
    EXPECT_NEAR(GainDbAt(5.0), -3.2, 0.01);
    EXPECT_NEAR(GainDbAt(20.0), -0.29, 0.005);
}

TEST_F(DspBiquadWideBandpass, UnityAtCentre)
{
    EXPECT_NEAR(GainDbAt(5000.0), 0.0, 1e-5);
}

TEST_F(DspBiquadWideBandpass, FlatFrom1kTo20k)
{
    for (double hz : {1000.0, 2000.0, 3000.0, 7000.0, 10000.0, 15000.0, 18000.0, 20000.0})
    {
        EXPECT_NEAR(GainDbAt(hz), 0.0, 0.002) << hz << " Hz";
    }
}

TEST_F(DspBiquadWideBandpass, WithinPointThreeDbOverTheAudioBand)
{
    // Thirds of an octave from 20 Hz upward, rounded to whole hertz.
    for (double hz = 20.0; hz <= 20000.0; hz *= 1.2599210498948732)
    {
        // The factor is the cube root of 2, so the steps run 20, 25.2, 31.7 and so on; 25.2 is
        // probed as 25 to keep whole periods. The last step within the limit is about 16255 Hz,
        // and FlatFrom1kTo20k covers the region above it.
        const double probe = std::round(hz);
        const double db = GainDbAt(probe);
        EXPECT_LE(db, 0.0 + 1e-6) << probe << " Hz";
        // The lowest probe is the tightest one: 20 Hz already sits at about -0.29 dB.
        EXPECT_GE(db, -0.3) << probe << " Hz";
    }
}

struct InverseCase
{
    const char* name;
    std::int32_t type;
    double freq;
    double Q;
    double gainDb;
};

class DspBiquadCutInvertsBoost : public testing::TestWithParam<InverseCase>
{
};

TEST_P(DspBiquadCutInvertsBoost, BoostThenCutReturnsTheSignal)
{
    const InverseCase& c = GetParam();
    Biquad boost(c.type, c.freq, c.Q, c.gainDb);
    // Only the sign of the gain differs, so the cut has to be the exact reciprocal of the boost at
    // the same frequency and Q.
    Biquad cut(c.type, c.freq, c.Q, -c.gainDb);
    double boostDeviation = 0.0;
    double roundTripError = 0.0;
    for (float x : test::UniformNoise(20000, 1.f, 2))
    {
        // Both filters start from cleared state and advance in step, so the signal must come back
        // from the very first sample, with no settling time allowed.
        const float boosted = boost.Process(x);
        const float restored = cut.Process(boosted);
        boostDeviation = std::max(boostDeviation, std::fabs(static_cast<double>(boosted) - x));
        roundTripError = std::max(roundTripError, std::fabs(static_cast<double>(restored) - x));
    }
    EXPECT_GT(boostDeviation, 0.1);  // the boost alone changes the signal
    EXPECT_LT(roundTripError, 2e-6); // only single-precision rounding remains
}

INSTANTIATE_TEST_SUITE_P(GainTypes, DspBiquadCutInvertsBoost,
                         testing::Values(InverseCase{"Peak", kBiquadPeak, 0.05, 1.0, 9.0},
                                         InverseCase{"NarrowPeak", kBiquadPeak, 0.2, 4.0, 15.0},
                                         InverseCase{"LowShelf", kBiquadLowShelf, 0.01, 0.707, 12.0},
                                         InverseCase{"HighShelf", kBiquadHighShelf, 0.2, 0.707, 6.0},
                                         InverseCase{"SteepHighShelf", kBiquadHighShelf, 0.1, 2.0, 10.0}),
                         [](const testing::TestParamInfo<InverseCase>& info)
                         { return std::string(info.param.name); });

TEST(DspBiquad, GainTypesAtZeroDbPassTheSignal)
{
    for (std::int32_t type : {kBiquadPeak, kBiquadLowShelf, kBiquadHighShelf})
    {
        Biquad filter(type, 0.05, 0.707, 0.0);
        for (float x : test::UniformNoise(5000, 1.f, 3))
        {
            // Here the coefficients are computed, not the defaults, so a few units in the last
            // place are allowed, unlike in the default filter's test.
            ASSERT_FLOAT_EQ(filter.Process(x), x) << "type " << type;
        }
    }
}

TEST(DspBiquad, ValueConstructorEqualsSetBiquadOnADefaultFilter)
{
    Biquad set;
    set.SetBiquad(kBiquadPeak, 0.02, 0.407, -4.5);
    const Biquad constructed(kBiquadPeak, 0.02, 0.407, -4.5);
    ExpectSameCoefficients(constructed, set);
    EXPECT_EQ(constructed.type, kBiquadPeak);
    EXPECT_EQ(constructed.freq, 0.02);
    EXPECT_EQ(constructed.Q, 0.407);
    EXPECT_EQ(constructed.gainDb, -4.5);
    EXPECT_EQ(constructed.z1, 0.0);
    EXPECT_EQ(constructed.z2, 0.0);
}

TEST(DspBiquad, SetBiquadKeepsTheStateWords)
{
    Biquad filter(kBiquadBandpass, 0.1, 0.7, 0.0);
    for (float x : test::UniformNoise(100, 1.f, 4))
    {
        filter.Process(x);
    }
    const double z1 = filter.z1;
    const double z2 = filter.z2;
    // Without nonzero words here, the comparisons below would also hold for a SetBiquad that
    // cleared them.
    ASSERT_NE(z1, 0.0);
    ASSERT_NE(z2, 0.0);

    const Biquad before = filter;
    // First a repeat of the current settings, then below a change of all four: neither the skipped
    // nor the full computation may touch the state.
    filter.SetBiquad(kBiquadBandpass, 0.1, 0.7, 0.0);
    ExpectSameCoefficients(filter, before);
    EXPECT_EQ(filter.z1, z1);
    EXPECT_EQ(filter.z2, z2);

    filter.SetBiquad(kBiquadPeak, 0.3, 2.0, 5.0);
    ExpectSameCoefficients(filter, Biquad(kBiquadPeak, 0.3, 2.0, 5.0));
    EXPECT_EQ(filter.z1, z1);
    EXPECT_EQ(filter.z2, z2);
}

struct SetterCase
{
    const char* name;
    void (*apply)(Biquad&);
    // The starting filter of the test with one setting replaced; the other three must match that
    // filter.
    Biquad expected;
};

class DspBiquadSetter : public testing::TestWithParam<SetterCase>
{
};

TEST_P(DspBiquadSetter, StoresItsValueAndRecomputes)
{
    // The expected filters in the table are built from these values, so a change here has to be
    // made in every case there.
    Biquad filter(kBiquadPeak, 0.2, 1.0, 3.0);
    GetParam().apply(filter);
    const Biquad& expected = GetParam().expected;
    EXPECT_EQ(filter.type, expected.type);
    EXPECT_EQ(filter.freq, expected.freq);
    EXPECT_EQ(filter.Q, expected.Q);
    EXPECT_EQ(filter.gainDb, expected.gainDb);
    ExpectSameCoefficients(filter, expected);
}

INSTANTIATE_TEST_SUITE_P(
    EachSetter, DspBiquadSetter,
    testing::Values(
        SetterCase{"Type", [](Biquad& f) { f.SetType(kBiquadLowShelf); },
                   Biquad(kBiquadLowShelf, 0.2, 1.0, 3.0)},
        SetterCase{"Freq", [](Biquad& f) { f.SetFreq(0.05); }, Biquad(kBiquadPeak, 0.05, 1.0, 3.0)},
        SetterCase{"Q", [](Biquad& f) { f.SetQ(0.5); }, Biquad(kBiquadPeak, 0.2, 0.5, 3.0)},
        SetterCase{"Gain", [](Biquad& f) { f.SetGain(-8.0); }, Biquad(kBiquadPeak, 0.2, 1.0, -8.0)}),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

// Settings are compared with those the coefficients came from, by their bits: a repeat skips the
// computation, and anything else (even -0.0 for 0.0, or a field written directly) computes anew.
struct RepeatCase
{
    const char* name;
    void (*change)(Biquad&); // after SetBiquad(kFirst); its result must be a fresh computation
};

constexpr std::int32_t kFirstType = kBiquadPeak;
constexpr double kFirstFreq = 0.02;
constexpr double kFirstQ = 0.407;
constexpr double kFirstGain = 0.0;

class DspBiquadRepeat : public testing::TestWithParam<RepeatCase>
{
};

TEST_P(DspBiquadRepeat, CoefficientsAreThoseOfTheSettingsAsTheyStand)
{
    Biquad filter;
    filter.SetBiquad(kFirstType, kFirstFreq, kFirstQ, kFirstGain);
    GetParam().change(filter);
    // The reference starts as a default filter, takes the settings by direct field writes and
    // computes explicitly, so it cannot inherit anything from the sequence of calls under test.
    Biquad fresh;
    fresh.type = filter.type;
    fresh.freq = filter.freq;
    fresh.Q = filter.Q;
    fresh.gainDb = filter.gainDb;
    fresh.CalcCoefficients();
    for (auto [actual, expected] :
         {std::pair{filter.a0, fresh.a0}, std::pair{filter.a1, fresh.a1}, std::pair{filter.a2, fresh.a2},
          std::pair{filter.b1, fresh.b1}, std::pair{filter.b2, fresh.b2}})
        EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DspBiquadRepeat,
    testing::Values(RepeatCase{"SameSettings",
                               [](Biquad& f) { f.SetBiquad(kFirstType, kFirstFreq, kFirstQ, kFirstGain); }},
                    RepeatCase{"NegativeZeroFreq",
                               [](Biquad& f)
                               {
                                   f.SetBiquad(kBiquadBandpass, 0.0, kFirstQ, kFirstGain);
                                   // 0.0 == -0.0 holds, so a comparison by value would take this
                                   // for a repeat.
                                   f.SetBiquad(kBiquadBandpass, -0.0, kFirstQ, kFirstGain);
                               }},
                    RepeatCase{"OtherType", [](Biquad& f)
                               { f.SetBiquad(kBiquadLowShelf, kFirstFreq, kFirstQ, kFirstGain); }},
                    RepeatCase{"FieldWrittenThenSameSetting",
                               [](Biquad& f)
                               {
                                   // The field now equals the setting that follows, while the
                                   // coefficients still belong to 0.02. A check against the fields
                                   // would wrongly skip the computation.
                                   f.freq = 0.1;
                                   f.SetBiquad(kFirstType, 0.1, kFirstQ, kFirstGain);
                               }},
                    RepeatCase{"SetterThenBack",
                               [](Biquad& f)
                               {
                                   f.SetGain(6.0);
                                   // The first settings were computed once already, but the
                                   // coefficients now belong to 6 dB; only the latest computation
                                   // counts for a repeat.
                                   f.SetGain(kFirstGain);
                               }},
                    RepeatCase{"NaNFrequency",
                               [](Biquad& f)
                               {
                                   f.SetFreq(std::numeric_limits<double>::quiet_NaN());
                                   // A valid frequency after NaN must bring back ordinary
                                   // coefficients, with nothing of the NaN left in them.
                                   f.SetFreq(kFirstFreq);
                               }}),
    [](const testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

TEST(DspBiquad, FirstSettingComputesEvenWhenItMatchesTheDefaultFields)
{
    // The default filter passes its input unchanged (a1 = 0); its fields already hold these
    // settings, whose low-pass has a1 = 2 a0.
    Biquad filter;
    // Passes the filter its own fields, so a check for changed fields would find none and leave
    // the pass-through in place.
    filter.SetBiquad(filter.type, filter.freq, filter.Q, filter.gainDb);
    ExpectSameCoefficients(filter, Biquad(kBiquadLowpass, 0.5, 0.707, 0.0));
}

TEST(DspBiquad, UnknownTypeKeepsTheCoefficients)
{
    for (std::int32_t unknown :
         {7, 8, 1000, -1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
    {
        Biquad filter(kBiquadPeak, 0.1, 1.0, 6.0);
        const Biquad before = filter;

        filter.SetType(unknown);
        EXPECT_EQ(filter.type, unknown);
        ExpectSameCoefficients(filter, before);

        // The settings are stored although nothing is computed from them, so fields and
        // coefficients disagree from here on: freq reads 0.3 while the filter still peaks at 0.1,
        // which is where the gain is measured below.
        filter.SetBiquad(unknown, 0.3, 2.0, -3.0);
        EXPECT_EQ(filter.freq, 0.3);
        ExpectSameCoefficients(filter, before);

        // Still the peak it was: +6 dB at its centre.
        EXPECT_NEAR(MeasuredGainDb(filter, 0.1), 6.0, 0.01) << "type " << unknown;
    }
}

} // namespace
} // namespace dyx
