/*
 * Checks a compressor built in two stages and the follower of a VU meter, with expected values
 * worked out by hand or by a plainly written reference. The detector stage, DYXCOMP, maps the
 * input's magnitude through a curve and smooths it into an envelope, with an optional hold between
 * attack and release. The compressor derives from it: its Process passes that envelope to
 * ComputeGainReduction and scales the input by the resulting decibels. Setters recompute the
 * shared knee and slope fields only when a value changes, so the order of calls matters in several
 * tests. The follower tests carry their state in a plain variable or in register lanes.
 */
#include "dsp/Compressor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace dyx
{
namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reference for the level the envelope heads for, read from the same curve table as the detector,
// so the tests don't depend on the table's contents.
double DetectorLevel(double x)
{
    return LookupCurve(gDetectorCurvePos, std::fabs(x));
}

// Amplitude decibels, hence the 20: -20 dB gives 0.1. It turns a level in dB into an envelope, and
// a gain reduction into a factor.
double DbToLinear(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Samples for a coefficient to cover 99 % of a step: 0.01 = coef^n.
double NinetyNinePercentSamples(double coef)
{
    // Holds for a coefficient strictly between 0 and 1. A 5 ms attack at 44100 Hz must come back
    // as 220.5 samples.
    return std::log(0.01) / std::log(coef);
}

TEST(DspCompressor, ConstructedState)
{
    const compressor c;
    EXPECT_EQ(c.mode, 0);
    EXPECT_EQ(c.sampleRate, 44100.0);
    EXPECT_NEAR(NinetyNinePercentSamples(c.attackCoef), 0.005 * 44100.0, 1e-6);
    EXPECT_NEAR(NinetyNinePercentSamples(c.releaseCoef), 0.050 * 44100.0, 1e-6);
    EXPECT_EQ(c.envelope, 0.0);
    EXPECT_EQ(c.holdCounter, 0);
    EXPECT_EQ(c.holdSamples, 0);
    EXPECT_EQ(c.computedGrDb, 0.0);
    EXPECT_EQ(c.knee, 0.0);
    EXPECT_EQ(c.ratio, 4.0);
    EXPECT_EQ(c.thresholdDb, 0.0);
    EXPECT_EQ(c.kneeWidthDb, 0.0);
    // The width is the negated threshold times the knee, so two zeros give -0.0. An equality check
    // can't tell that from 0.0, so the sign bit is checked apart.
    EXPECT_TRUE(std::signbit(c.kneeWidthDb));
    EXPECT_EQ(c.kneeLowDb, 0.0);
    EXPECT_EQ(c.kneeHighDb, 0.0);
    // 1 - 1/4 for the constructed ratio of 4.
    EXPECT_EQ(c.slope, 0.75);
    EXPECT_EQ(c.limit, 0);

    // The detector on its own must start with the same times and rate as the one inside a
    // compressor.
    const DYXCOMP detector;
    EXPECT_EQ(detector.attackCoef, c.attackCoef);
    EXPECT_EQ(detector.releaseCoef, c.releaseCoef);
    EXPECT_EQ(detector.envelope, 0.0);
    EXPECT_EQ(detector.sampleRate, 44100.0);
}

// Init must clear the running state and replace times, hold and rate, yet leave the gain
// computer's settings alone.
TEST(DspCompressor, InitRestartsTheDetectorOnly)
{
    compressor c;
    c.SetKnee(0.2);
    c.SetThreshold(-20.0);
    c.SetHold(1.0);
    for (int n = 0; n < 100; ++n)
    {
        c.DYXCOMP::Process(1.0);
    }
    // The rises before this keep the hold count at 0. One silent sample, within the hold of 44
    // samples, moves it to 1, so Init has a count to clear.
    c.DYXCOMP::Process(0.0);
    ASSERT_GT(c.envelope, 0.0);
    ASSERT_GT(c.holdCounter, 0);

    c.Init(0, 10.0, 100.0, 2.0, 48000.0);
    EXPECT_EQ(c.envelope, 0.0);
    EXPECT_EQ(c.holdCounter, 0);
    // 2 ms at the new rate of 48000 Hz. The old rate would give 88.
    EXPECT_EQ(c.holdSamples, 96);
    EXPECT_EQ(c.sampleRate, 48000.0);
    EXPECT_NEAR(NinetyNinePercentSamples(c.attackCoef), 480.0, 1e-6);
    EXPECT_NEAR(NinetyNinePercentSamples(c.releaseCoef), 4800.0, 1e-6);
    EXPECT_EQ(c.thresholdDb, -20.0);
    // Still 20 * 0.2 from the setters called before Init.
    EXPECT_EQ(c.kneeWidthDb, 4.0);
}

struct HoldCase
{
    double ms;
    double sampleRate;
    std::int32_t samples;
};

// 1.99 ms at 48000 Hz is 95.52 samples and gives 95. The negative case tells truncation from
// rounding down: -22.05 gives -22, not -23.
TEST(DspCompressor, HoldTruncatesTowardZero)
{
    const HoldCase cases[] = {
        {2.0, 48000.0, 96},
        {1.99, 48000.0, 95},
        {0.5, 44100.0, 22},
        {0.0, 44100.0, 0},
        {-0.5, 44100.0, -22},
        // Beyond the 32-bit range and NaN give the most negative count: no hold at all.
        {1e12, 44100.0, std::numeric_limits<std::int32_t>::min()},
        {kNaN, 44100.0, std::numeric_limits<std::int32_t>::min()},
    };
    for (const HoldCase& h : cases)
    {
        DYXCOMP detector;
        detector.Init(0, 5.0, 50.0, h.ms, h.sampleRate);
        EXPECT_EQ(detector.holdSamples, h.samples) << h.ms << " ms";
        // Clears the count that Init stored, so that the next check can only pass if SetHold
        // computes it itself.
        detector.SetHold(0.0);
        detector.SetHold(h.ms);
        EXPECT_EQ(detector.holdSamples, h.samples) << h.ms << " ms";
    }
}

class DspDetector : public testing::Test
{
protected:
    // At this rate the attack is 480 samples and the release 4800, with no hold. Tests that need a
    // hold set it themselves.
    void SetUp() override { detector.Init(0, 10.0, 100.0, 0.0, 48000.0); }

    DYXCOMP detector;
};

// Starting from 0, the envelope after n samples is level * (1 - coef^n), which reaches 0.99 at n =
// 480. The check after 479 samples shows that it doesn't get there early.
TEST_F(DspDetector, AttackCovers99PercentInTheAttackTime)
{
    const double level = DetectorLevel(0.5);
    for (int n = 0; n < 479; ++n)
    {
        detector.Process(0.5);
    }
    EXPECT_LT(detector.envelope, 0.99 * level);
    EXPECT_NEAR(detector.Process(0.5), 0.99 * level, 1e-12);
}

TEST_F(DspDetector, ReleaseCovers99PercentInTheReleaseTime)
{
    // Setting the envelope directly skips the attack. With no hold, the release then acts from the
    // first call, and 4800 calls leave coef^4800 = 0.01 of it.
    detector.envelope = DetectorLevel(0.5);
    for (int n = 0; n < 4799; ++n)
    {
        detector.Process(0.0);
    }
    EXPECT_NEAR(detector.Process(0.0), 0.01 * DetectorLevel(0.5), 1e-12);
}

TEST_F(DspDetector, FollowsTheDetectorCurve)
{
    for (double x : {0.05, 0.3, 0.9, 1.4, 5.0})
    {
        // 0.001 ms is 0.048 samples, so the coefficient is about 1e-42 and one step lands on the
        // level. Init also zeroes the envelope, which makes each input a rise.
        detector.Init(0, 0.001, 100.0, 0.0, 48000.0); // an attack far shorter than a sample
        EXPECT_NEAR(detector.Process(x), DetectorLevel(x), 1e-12) << x;
    }
    // Inputs past the end of the curve read its last entry.
    EXPECT_EQ(DetectorLevel(5.0), static_cast<double>(gDetectorCurvePos.samples[199]));
}

TEST_F(DspDetector, SymmetricInTheInputsSign)
{
    DYXCOMP mirrored;
    mirrored.Init(0, 10.0, 100.0, 0.0, 48000.0);
    for (int n = 0; n < 2000; ++n)
    {
        const double x = std::sin(0.01 * n) * (n % 7 == 0 ? 1.2 : 0.4);
        // Exact equality is meant: the sign must be gone before any arithmetic. The louder seventh
        // samples mix rises with falls.
        ASSERT_EQ(detector.Process(x), mirrored.Process(-x)) << n;
    }
}

TEST_F(DspDetector, SignedZeroAndNaNReadLevelZero)
{
    for (double x : {0.0, -0.0, kNaN, -kNaN})
    {
        // Set anew for each input, so that one release step towards zero gives exactly 0.5 *
        // releaseCoef. A NaN that got through would stay in the envelope instead.
        detector.envelope = 0.5;
        EXPECT_EQ(detector.Process(x), 0.5 * detector.releaseCoef) << x;
    }
}

TEST_F(DspDetector, LevelEqualToTheEnvelopeIsNoRise)
{
    // A rise restarts the hold; an equal level counts on with the hold instead.
    detector.SetHold(1.0);
    detector.envelope = DetectorLevel(0.5);
    // Any count between 0 and the hold's 48 would do: a rise would reset it to 0, while a held
    // sample takes it to 4.
    detector.holdCounter = 3;
    EXPECT_EQ(detector.Process(0.5), DetectorLevel(0.5));
    EXPECT_EQ(detector.holdCounter, 4);

    EXPECT_GT(detector.Process(0.5000001), DetectorLevel(0.5));
    EXPECT_EQ(detector.holdCounter, 0);
}

TEST_F(DspDetector, HoldKeepsTheEnvelopeThenReleases)
{
    detector.SetHold(1.0); // 48 samples
    for (int n = 0; n < 1000; ++n)
    {
        // After 1000 samples the envelope is still climbing by tiny steps, so the last call is a
        // rise and the hold count starts from 0 below.
        detector.Process(1.0);
    }
    const double held = detector.envelope;
    for (int n = 1; n <= 48; ++n)
    {
        ASSERT_EQ(detector.Process(0.0), held) << "held sample " << n;
        ASSERT_EQ(detector.holdCounter, n);
    }
    // The 49th silent sample finds the count at holdSamples and releases. The count stays at 48,
    // since counting stops with the hold.
    EXPECT_EQ(detector.Process(0.0), held * detector.releaseCoef);
    EXPECT_EQ(detector.holdCounter, 48);

    // A new rise restarts the hold.
    detector.Process(1.0);
    EXPECT_EQ(detector.holdCounter, 0);
    const double reheld = detector.envelope;
    EXPECT_EQ(detector.Process(0.0), reheld);
    EXPECT_EQ(detector.holdCounter, 1);
}

TEST_F(DspDetector, WithoutHoldReleaseActsFromTheFirstSampleAfterARise)
{
    detector.Process(1.0);
    const double risen = detector.envelope;
    EXPECT_EQ(detector.Process(0.0), risen * detector.releaseCoef);
}

// The shortened step ignores the hold, so it may replace FollowLevel only while CanHold is false.
// The results must then match to the bit.
TEST_F(DspDetector, StepWithoutHoldEqualsTheFullStepWhileNoHoldCanStart)
{
    EXPECT_FALSE(detector.CanHold());
    DYXCOMP full = detector;
    // Rises, falls, a level equal to the envelope, silence and NaN, under both coefficients.
    // NaN comes last: it stays in the envelope.
    const double levels[] = {0.3, 0.3, 0.1, 0.0, 0.5, 0.5, 0.49, 1e-300, 0.2, -0.0, 0.7, kNaN};
    for (int round = 0; round < 50; ++round)
    {
        // Starts from 0 to 0.98 put the levels on both sides of the envelope. The new start also
        // removes the NaN left by the round before.
        full.envelope = 0.02 * round;
        SameWordLanes envelope = BothLanes(full.envelope);
        for (double level : levels)
        {
            const double expected = full.FollowLevel(level);
            envelope = DYXCOMP::SmoothWithoutHold(envelope, level, BothLanes(detector.attackCoef),
                                                  BothLanes(detector.releaseCoef));
            // Compared as bits because NaN never equals itself, and because 0.0 and -0.0 compare
            // equal.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(envelope[0]), std::bit_cast<std::uint64_t>(expected))
                << "level " << level << ", round " << round;
            ASSERT_EQ(full.holdCounter, 0);
        }
    }

    // Once a hold time is set, or a count is running, holding can happen.
    detector.SetHold(1.0);
    EXPECT_TRUE(detector.CanHold());
    detector.SetHold(0.0);
    // A running count is enough to make CanHold true, even with a hold time of zero.
    detector.holdCounter = 2;
    EXPECT_TRUE(detector.CanHold());
}

TEST_F(DspDetector, EnvelopeStaysWithinTheCurve)
{
    const double top = gDetectorCurvePos.samples[199];
    // 0.01 ms is 0.48 samples, a coefficient of about 7e-5, so the envelope almost jumps to each
    // level. This is where an overshoot past the curve's ends would show.
    detector.Init(0, 0.01, 0.01, 0.0, 48000.0);
    for (int n = 0; n < 5000; ++n)
    {
        const double x = (n % 3 == 0 ? 1e6 : 20.0) * std::sin(0.37 * n);
        const double env = detector.Process(x);
        ASSERT_GE(env, 0.0);
        ASSERT_LE(env, top);
    }
}

// Times set after Init must use the rate Init stored: 2 ms is 96 samples at 48000 Hz, but 88.2 at
// the constructed rate.
TEST_F(DspDetector, SettersUseTheDetectorsOwnRate)
{
    detector.SetAttack(2.0);
    detector.SetRelease(20.0);
    EXPECT_NEAR(NinetyNinePercentSamples(detector.attackCoef), 96.0, 1e-9);
    EXPECT_NEAR(NinetyNinePercentSamples(detector.releaseCoef), 960.0, 1e-9);
    detector.SetHold(3.0);
    EXPECT_EQ(detector.holdSamples, 144);
}

struct GainCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    double thresholdDb;
    double ratio;
    double knee;
    std::int32_t limit;
    double levelDb;
    // Zero or negative: a reduction is expressed as a gain in dB.
    double expectedGrDb;
};

class DspGainComputer : public testing::TestWithParam<GainCase>
{
};

TEST_P(DspGainComputer, GainReductionAtLevel)
{
    const GainCase& g = GetParam();
    compressor c;
    // A plain field that recomputes nothing, so it must be set before the setters. In the Limit
    // case only SetThreshold changes a value, and that call alone brings the slope to 1.
    c.limit = g.limit;
    c.SetKnee(g.knee);
    c.SetRatio(g.ratio);
    c.SetThreshold(g.thresholdDb);
    const double gr = c.ComputeGainReduction(DbToLinear(g.levelDb));
    EXPECT_NEAR(gr, g.expectedGrDb, 1e-9);
    EXPECT_EQ(c.computedGrDb, gr);
}

// Threshold -10 dB, ratio 4 and knee 0.2 give a knee from -11 dB to -9 dB:
// -0.75 * (level + 11)^2 / 4 inside it, -0.75 * (level + 10) above it.
INSTANTIATE_TEST_SUITE_P(Levels, DspGainComputer,
                         testing::Values(GainCase{"FarBelowKnee", -10.0, 4.0, 0.2, 0, -30.0, 0.0},
                                         GainCase{"BelowKnee", -10.0, 4.0, 0.2, 0, -11.5, 0.0},
                                         GainCase{"KneeLowerHalf", -10.0, 4.0, 0.2, 0, -10.5, -0.046875},
                                         GainCase{"KneeAtThreshold", -10.0, 4.0, 0.2, 0, -10.0, -0.1875},
                                         GainCase{"KneeUpperHalf", -10.0, 4.0, 0.2, 0, -9.5, -0.421875},
                                         GainCase{"KneeUpperBound", -10.0, 4.0, 0.2, 0, -9.0, -0.75},
                                         GainCase{"AboveKnee", -10.0, 4.0, 0.2, 0, -6.0, -3.0},
                                         GainCase{"WellAboveKnee", -10.0, 4.0, 0.2, 0, -2.0, -6.0},
                                         GainCase{"HardKneeBelow", -10.0, 2.0, 0.0, 0, -10.5, 0.0},
                                         GainCase{"HardKneeAbove", -10.0, 2.0, 0.0, 0, -4.0, -3.0},
                                         GainCase{"Ratio12", -24.0, 12.0, 0.2, 0, -6.0, -16.5},
                                         GainCase{"Limit", -10.0, 4.0, 0.0, 1, -6.0, -4.0},
                                         GainCase{"ThresholdZeroNoReduction", 0.0, 4.0, 0.2, 0, -1.58, 0.0},
                                         GainCase{"PositiveThresholdNoKnee", 3.0, 4.0, 0.2, 0, 5.0, -1.5},
                                         GainCase{"PositiveThresholdBelow", 3.0, 4.0, 0.2, 0, -1.0, 0.0}),
                         [](const testing::TestParamInfo<GainCase>& info)
                         { return std::string(info.param.name); });

// With the threshold at zero the knee has no width either, so only a level above 0 dB could be
// reduced. The loop covers the table's 200 entries, the last of which is the envelope's upper
// bound.
TEST(DspCompressor, ThresholdZeroNeverReducesOverTheDetectorsRange)
{
    compressor c;
    c.SetKnee(0.2);
    c.SetRatio(12.0);
    c.SetThreshold(-0.0);
    for (int k = 0; k < 200; ++k)
    {
        EXPECT_EQ(c.ComputeGainReduction(gDetectorCurvePos.samples[k]), 0.0) << "sample " << k;
    }
}

// A zero envelope has no finite level in dB. Neither that nor NaN may reach the result, which
// becomes a factor on the audio.
TEST(DspCompressor, SilenceAndNaNGiveNoReduction)
{
    compressor c;
    c.SetKnee(0.2);
    c.SetThreshold(-30.0);
    for (double env : {0.0, -0.0, kNaN})
    {
        const double gr = c.ComputeGainReduction(env);
        EXPECT_EQ(gr, 0.0) << env;
        EXPECT_FALSE(std::isnan(gr));
    }
}

// Inside the knee the slope is scaled by (level - low) / (2 * width). At -10 dB that is 1 / 4, so
// 0.75 becomes 0.1875, and 1 dB over the lower bound gives -0.1875 dB.
TEST(DspCompressor, KneeRescalingDoesNotCarryOver)
{
    compressor c;
    c.SetKnee(0.2);
    c.SetThreshold(-10.0);
    EXPECT_NEAR(c.ComputeGainReduction(DbToLinear(-10.0)), -0.1875, 1e-9);
    EXPECT_NEAR(c.slope, 0.1875, 1e-9); // the rescaled slope is kept
    EXPECT_NEAR(c.ComputeGainReduction(DbToLinear(-6.0)), -3.0, 1e-9);
    // The call above the knee must start from the ratio's full slope. Starting from the kept
    // 0.1875 it would return -0.75 dB instead of -3.
    EXPECT_EQ(c.slope, 0.75);
}

struct SetterCase
{
    const char* name;
    // A member pointer lets one test body drive the three setters.
    void (compressor::*set)(double);
    // Must equal the value the test body sets beforehand, or the setter would see a change.
    double stored;
    double changed;
};

class DspGainComputerSetter : public testing::TestWithParam<SetterCase>
{
};

TEST_P(DspGainComputerSetter, EqualValueChangesNothing)
{
    const SetterCase& s = GetParam();
    compressor c;
    c.SetRatio(4.0);
    c.SetKnee(0.2);
    c.SetThreshold(-10.0);
    // Marks in the derived fields show whether the setter recomputed them.
    c.kneeWidthDb = 123.0;
    c.kneeLowDb = 124.0;
    c.kneeHighDb = 125.0;
    c.slope = 126.0;

    (c.*s.set)(s.stored);
    EXPECT_EQ(c.kneeWidthDb, 123.0);
    EXPECT_EQ(c.kneeLowDb, 124.0);
    EXPECT_EQ(c.kneeHighDb, 125.0);
    EXPECT_EQ(c.slope, 126.0);

    (c.*s.set)(s.changed);
    // Whichever setter is called, all four derived fields are rebuilt: SetRatio restores the knee
    // bounds too, though they don't depend on the ratio.
    EXPECT_EQ(c.kneeWidthDb, -c.thresholdDb * c.knee);
    EXPECT_EQ(c.kneeLowDb, c.thresholdDb - c.kneeWidthDb / 2.0);
    EXPECT_EQ(c.kneeHighDb, c.thresholdDb + c.kneeWidthDb / 2.0);
    EXPECT_EQ(c.slope, 1.0 - 1.0 / c.ratio);
}

INSTANTIATE_TEST_SUITE_P(KneeSetters, DspGainComputerSetter,
                         testing::Values(SetterCase{"Ratio", &compressor::SetRatio, 4.0, 8.0},
                                         SetterCase{"Knee", &compressor::SetKnee, 0.2, 0.1},
                                         SetterCase{"Threshold", &compressor::SetThreshold, -10.0, -20.0}),
                         [](const testing::TestParamInfo<SetterCase>& info)
                         { return std::string(info.param.name); });

TEST(DspCompressor, NegativeZeroThresholdEqualsTheStoredZero)
{
    // An Input of 0 dB sets the threshold -0.0, which equals the constructed 0: nothing is recomputed.
    compressor c;
    // A mark: a recompute would put back 0.75 for the constructed ratio.
    c.slope = 0.5;
    c.SetThreshold(-0.0);
    EXPECT_FALSE(std::signbit(c.thresholdDb));
    EXPECT_EQ(c.slope, 0.5);
}

// The ratio must differ from the constructed 4, or SetRatio would return without recomputing.
// Without the limit a ratio of 2 would give 0.5.
TEST(DspCompressor, LimitGivesSlopeOneOnRecompute)
{
    compressor c;
    c.limit = 1;
    c.SetRatio(2.0);
    EXPECT_EQ(c.slope, 1.0);
}

TEST(DspCompressor, ProcessAppliesTheComputedGain)
{
    compressor c;
    c.SetRatio(4.0);
    c.SetThreshold(-20.0);
    // One second is 200 attack times, so the envelope has settled on the level used below.
    for (int n = 0; n < 44100; ++n)
    {
        c.Process(1.0);
    }
    const double levelDb = 20.0 * std::log10(DetectorLevel(1.0));
    const double expectedGrDb = (-20.0 - levelDb) * 0.75;
    EXPECT_NEAR(c.Process(1.0), DbToLinear(expectedGrDb), 1e-9);
    EXPECT_NEAR(c.computedGrDb, expectedGrDb, 1e-9);
    EXPECT_NEAR(c.Process(-1.0), -DbToLinear(expectedGrDb), 1e-9);
    // The quieter sample makes the envelope fall one step, which changes the gain. The next line
    // therefore reads computedGrDb after this call, not before.
    const double quieter = c.Process(0.25);
    EXPECT_NEAR(quieter, 0.25 * DbToLinear(c.computedGrDb), 1e-12);
}

class DspVuFollow : public testing::Test
{
protected:
    static constexpr double kRate = 44100.0;

    // Samples until the state first reaches `target` from `from` with a constant input `target`.
    static int SamplesToReach(double from, double target)
    {
        double state = from;
        for (int n = 1; n <= 10 * 44100; ++n)
        {
            VuFollow(state, target, kRate);
            // The follower aims 1.25 % past the input, so it crosses the target after a finite
            // number of samples instead of only approaching it.
            if (target > from ? state >= target : state <= target)
            {
                return n;
            }
        }
        // Ten seconds passed without a crossing. The negative count makes the callers' range
        // checks fail.
        return -1;
    }
};

// Both directions take equally long: the aim lies 0.00625 past the target and 0.50625 from the
// start, so each ends when 1/81 of the distance is left.
TEST_F(DspVuFollow, ReachesAStepInAbout286Ms)
{
    EXPECT_NEAR(SamplesToReach(0.0, 0.5) / kRate, 0.286, 0.0005);
    EXPECT_NEAR(SamplesToReach(1.0, 0.5) / kRate, 0.286, 0.0005);
}

TEST_F(DspVuFollow, SettlesIntoATinyBandAroundASteadyInput)
{
    double state = 1.0;
    const double first = VuFollow(state, 1.0, kRate);
    // Equality counts as no rise, so the first step heads for 0.9875 and moves down by about
    // 4.4e-6.
    EXPECT_LT(first, 1.0); // an input equal to the state aims below it
    EXPECT_GT(first, 1.0 - 5e-6);
    for (int n = 1; n < 2 * 44100; ++n)
    {
        const double value = VuFollow(state, 1.0, kRate);
        ASSERT_LE(value, 1.0 + 2.2e-6) << n;
        ASSERT_GE(value, 1.0 - 4.4e-6) << n;
        // Steps of about 4.4e-6 up and down keep crossing the input. After a second they are
        // centred on it, leaving half a step on either side.
        if (n >= 44100)
        {
            ASSERT_NEAR(value, 1.0, 2.2e-6) << n;
        }
    }
}

TEST_F(DspVuFollow, StepIsTheWrittenFormulaBitForBit)
{
    // The step as written, one direction or the other; the follower computes both in register lanes
    // and picks one by a mask.
    const double coefficient = VuFollowCoefficient(kRate);
    // Equal levels and NaN fail the comparison and take the second branch. A rise from 0.2 with an
    // input of 0.9 heads for 0.91125.
    auto written = [&](double& state, double x)
    {
        const double level = std::fabs(x);
        if (level > state)
            state = (state - level * 1.0125) * coefficient + level * 1.0125;
        else
            state = (state - level * 0.9875) * coefficient + level * 0.9875;
        return state;
    };
    double state = 0.2;
    double expectedState = 0.2;
    // A rise, a fall, dithering around a steady input, silence, a negative input, then NaN.
    for (int n = 0; n < 30000; ++n)
    {
        const double x = n < 20000 ? (n / 5000 % 2 == 0 ? 0.9 : -0.4) : (n < 29990 ? 0.0 : kNaN);
        const double expected = written(expectedState, x);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(VuFollowStep(state, x, coefficient)),
                  std::bit_cast<std::uint64_t>(expected))
            << "sample " << n;
        // The returned value and the stored state are checked separately, since the next step
        // continues from the state.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(state), std::bit_cast<std::uint64_t>(expected));
    }
}

TEST_F(DspVuFollow, AimFirstStepGivesTheSameBits)
{
    // The follower's two forms on the same inputs and states: rises, falls, a level equal to the
    // state, silence, negative and non-finite inputs, a NaN state.
    const double coefficient = VuFollowCoefficient(kRate);
    SameWordLanes both = BothLanes(0.2);
    SameWordLanes aimFirst = both;
    for (int n = 0; n < 30000; ++n)
    {
        // Feeding the state back as the input on each seventh sample of the quiet stretch is what
        // produces exact equality. The non-finite inputs come last because they would spoil the
        // state for the rest.
        const double x = n < 20000
                             ? (n / 5000 % 2 == 0 ? 0.9 : -0.4)
                             : (n < 29980 ? (n % 7 == 0 ? both[0] : 0.0)
                                          : (n < 29990 ? std::numeric_limits<double>::infinity() : kNaN));
        both = VuFollowLanes(both, x, coefficient);
        aimFirst = VuFollowLanesAimFirst(aimFirst, x, coefficient);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(aimFirst[0]), std::bit_cast<std::uint64_t>(both[0]))
            << "sample " << n;
    }
    // Starts from a NaN state with ordinary inputs, which the loop above doesn't reach: there, NaN
    // only appears once the inputs are no longer finite.
    for (double x : {0.0, 0.5, kNaN})
        EXPECT_EQ(std::bit_cast<std::uint64_t>(VuFollowLanesAimFirst(BothLanes(kNaN), x, coefficient)[0]),
                  std::bit_cast<std::uint64_t>(VuFollowLanes(BothLanes(kNaN), x, coefficient)[0]))
            << x;
}

TEST_F(DspVuFollow, IgnoresTheInputsSign)
{
    double positive = 0.3;
    double negative = 0.3;
    for (int n = 0; n < 1000; ++n)
    {
        const double x = 0.8 * std::sin(0.003 * n);
        ASSERT_EQ(VuFollow(positive, x, kRate), VuFollow(negative, -x, kRate));
    }
}

} // namespace
} // namespace dyx
