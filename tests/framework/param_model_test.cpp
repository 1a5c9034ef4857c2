/*
 * Pins down how a single IParam behaves: what a declaration stores, how values are limited,
 * normalised and shaped, and how they become text and are read back. The tests share no state. A
 * typical one declares a parameter, feeds it values and compares what the getters or formatters
 * return. Two small helpers turn the formatting calls, which write into a string argument, into
 * plain return values. The final test covers the trace names of parameter sources and needs no
 * parameter at all.
 */
#include "framework/IParam.h"
#include "framework/ParamSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace dyx
{
namespace
{

// Formats x as a real value, since the second argument of FormatDisplay is false; passing true
// there makes it a normalised position. The parameter's own current value plays no part. With
// useTexts false the display texts are skipped, so 2 on the ratio gives "2" instead of "8:1".
std::string Format(const IParam& p, double x, bool useTexts = true)
{
    std::string text;
    p.FormatDisplay(x, false, text, useTexts);
    return text;
}

// Unlike Format, this shows the value the parameter currently holds, so a test has to call
// SetValue first to see another one.
std::string WithLabel(const IParam& p)
{
    std::string text;
    p.FormatDisplayWithLabel(text, true);
    return text;
}

// The texts sit on 0 to 3, the whole integer range, so each valid value has one and a plain number
// appears only when texts are switched off.
struct RatioParam : IParam
{
    RatioParam()
    {
        DefineInt("Ratio", 0, 0, 3);
        AddDisplayText(0., "2:1");
        AddDisplayText(1., "4:1");
        AddDisplayText(2., "8:1");
        AddDisplayText(3., "12:1");
    }
};

TEST(ParamModel, FreshParameterHoldsTheFrameworkDefaults)
{
    IParam p;
    EXPECT_EQ(p.GetKind(), kParamKindNone);
    EXPECT_EQ(p.GetUnit(), kParamUnitCustom);
    EXPECT_EQ(p.GetValue(), 0.);
    EXPECT_EQ(p.GetMin(), 0.);
    EXPECT_EQ(p.GetMax(), 1.);
    EXPECT_EQ(p.GetStep(), 1.);
    EXPECT_EQ(p.GetFlags(), 0);
    EXPECT_STREQ(p.GetName(), "");
    EXPECT_STREQ(p.GetLabel(), "");
    EXPECT_DOUBLE_EQ(p.RealFromNormalised(0.25), 0.25); // linear over 0..1
}

TEST(ParamModel, DeclarationFixesAnEmptyRangeAndLimitsTheDefault)
{
    IParam p;
    // With minimum and maximum both 0, the maximum ends up at 0.1, one step above the minimum,
    // which leaves the range a width to normalise over.
    p.DefineFloat("Empty", 0., 0., 0., 0.1);
    EXPECT_EQ(p.GetMax(), 0.1);

    IParam q;
    q.DefineFloat("Out of range default", 7., 0., 5., 1.);
    EXPECT_EQ(q.GetDefault(), 7.); // stored as given
    EXPECT_EQ(q.GetValue(), 5.);   // but the value is limited
}

TEST(ParamModel, KindIsSetByTheFirstDeclarationOnly)
{
    IParam p;
    p.DefineInt("Switch", 0, 0, 1);
    EXPECT_EQ(p.GetKind(), kParamKindInt);
    EXPECT_TRUE(p.IsStepped());
    // Declaring again as a float leaves the kind at int, so the first call decides how the
    // parameter is classified.
    p.DefineFloat("Again", 0., 0., 1., 0.5);
    EXPECT_EQ(p.GetKind(), kParamKindInt);

    IParam e;
    // Three entries take the values 0, 1 and 2, so the maximum is the count less one.
    e.DefineEnum("Mode", 1, 3, "", kParamNoFlags, "", {"a", "b", "c"});
    EXPECT_EQ(e.GetKind(), kParamKindEnum);
    EXPECT_EQ(e.GetMax(), 2.);
    EXPECT_EQ(e.DisplayTextCount(), 3);

    IParam b;
    b.DefineBool("Power", true, "", kParamNoFlags, "", "off", "on");
    EXPECT_EQ(b.GetKind(), kParamKindBool);
    EXPECT_EQ(b.GetValue(), 1.);
    EXPECT_EQ(Format(b, 0.), "off");
    // The parameter holds 1 at this point, so the 0 comes from the unmatched text and not from the
    // current value.
    EXPECT_EQ(b.ParseDisplay("nonsense"), 0.); // enum-like kinds never parse numbers
}

TEST(ParamModel, DisplayPrecisionFollowsTheStep)
{
    // The precision is the number of decimals the step needs: 0.5 needs one and 10 needs none. A
    // step of 1e-7 would need seven, but the count stops at 6.
    const struct
    {
        double step;
        int precision;
    } cases[] = {{1.0, 0}, {0.1, 1}, {0.01, 2}, {0.5, 1}, {1e-7, 6}, {10.0, 0}};
    for (const auto& c : cases)
    {
        IParam p;
        p.DefineFloat("P", 0., 0., 100., c.step);
        EXPECT_EQ(p.GetDisplayPrecision(), c.precision) << "step " << c.step;
    }
}

TEST(ParamModel, SteppedLimitingRoundsHalvesAwayFromZeroAndClamps)
{
    IParam p;
    p.DefineInt("Stepped", 0, -10, 10);
    // Inputs with the limited results they must give. -2.5 has to become -3; rounding by floor(x +
    // 0.5) would give -2. The infinities must land on the bounds, so rounding may not turn them
    // into something else first.
    const struct
    {
        double in, out;
    } cases[] = {{2.4, 2.},
                 {2.5, 3.},
                 {-2.5, -3.},
                 {-2.4, -2.},
                 {11., 10.},
                 {-99., -10.},
                 {std::numeric_limits<double>::infinity(), 10.},
                 {-std::numeric_limits<double>::infinity(), -10.}};
    for (const auto& c : cases)
        EXPECT_EQ(p.LimitValue(c.in), c.out) << c.in;
}

TEST(ParamModel, NaNNeverReachesTheValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    IParam p;
    p.DefineFloat("Gain", 3., -6., 6., 0.1, "dB");
    // A NaN compares false with both bounds, so plain clamping cannot be relied on to stop it. The
    // set is ignored instead, and the default of 3 stays in place.
    p.SetValue(nan);
    EXPECT_EQ(p.GetValue(), 3.);
    p.SetNormalisedValue(nan);
    EXPECT_EQ(p.GetValue(), 3.);
    // The C number parsers accept "nan" in any letter case, with a sign and with trailing text, so
    // parsing has to filter it out and gives 0.
    EXPECT_EQ(p.ParseDisplay("nan"), 0.);
    EXPECT_EQ(p.ParseDisplay("-NaN dB"), 0.);
    // Infinity is not dropped like NaN: it has an order, so it is limited to the maximum of 6.
    p.SetValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(p.GetValue(), 6.);
}

TEST(ParamModel, NormalisedValuesAreClampedAndOutOfRangePositionsLandOnABound)
{
    IParam p;
    p.DefineFloat("Hz", 20., 20., 500., 1., "Hz");
    EXPECT_EQ(p.NormaliseValue(-100.), 0.);
    EXPECT_EQ(p.NormaliseValue(1e9), 1.);
    EXPECT_EQ(p.RealFromNormalised(-0.5), 20.);
    EXPECT_EQ(p.RealFromNormalised(1.5), 500.);
    // The range is 480 wide, so position 0.5 is 20 + 240 = 260, and (260 - 20) / 480 gives exactly
    // 0.5 again.
    p.SetNormalisedValue(0.5);
    EXPECT_EQ(p.GetValue(), 260.);
    EXPECT_EQ(p.GetNormalisedValue(), 0.5);
}

TEST(ParamModel, ShapesMapBothWays)
{
    IParam attack;
    attack.DefineFloat("Attack", 0.5, 0.1, 2., 0.01, "ms", kParamNoFlags, "", ShapePowCurve(2.));
    // The curve raises the position to the exponent before scaling: 0.1 + 1.9 * 0.5^2 = 0.575. The
    // release below works the same way: 27 + 545 * 0.25 = 163.25.
    EXPECT_NEAR(attack.RealFromNormalised(0.5), 0.575, 1e-12);
    EXPECT_NEAR(attack.NormaliseValue(0.575), 0.5, 1e-12);

    IParam release;
    release.DefineFloat("Release", 100., 27., 572., 1., "ms", kParamNoFlags, "", ShapePowCurve(2.));
    EXPECT_NEAR(release.RealFromNormalised(0.5), 163.25, 1e-9);

    IParam freq;
    freq.DefineFloat("Freq", 1000., 20., 20000., 0.01, "Hz", kParamNoFlags, "", ShapeExp());
    EXPECT_NEAR(freq.RealFromNormalised(0.), 20., 1e-9);
    EXPECT_NEAR(freq.RealFromNormalised(1.), 20000., 1e-6);
    // Halfway along an exponential shape lies the geometric mean of the bounds, about 632.5 Hz
    // here, not the arithmetic mean of 10010 Hz.
    EXPECT_NEAR(freq.RealFromNormalised(0.5), std::sqrt(20. * 20000.), 1e-6);
    EXPECT_NEAR(freq.NormaliseValue(std::sqrt(20. * 20000.)), 0.5, 1e-9);

    IParam fromZero; // a logarithmic shape cannot start at 0; it starts just above
    fromZero.DefineFloat("Z", 0., 0., 1., 0.01, "", kParamNoFlags, "", ShapeExp());
    // The tolerance has to be far smaller than 1e-8, or a result of 0 would pass as well.
    EXPECT_NEAR(fromZero.RealFromNormalised(0.), 1e-8, 1e-20);
}

TEST(ParamModel, EachParameterOwnsItsShape)
{
    ShapePowCurve shape(3.);
    IParam a, b;
    a.DefineFloat("A", 0., 0., 1., 0.01, "", kParamNoFlags, "", shape);
    // Changing the shape after the first declaration must not reach parameter a. It keeps exponent
    // 3 and gives 0.5^3 = 0.125, while b is declared with exponent 1 and gives 0.5. A shared shape
    // would make both 0.5.
    shape.exponent = 1.;
    b.DefineFloat("B", 0., 0., 1., 0.01, "", kParamNoFlags, "", shape);
    EXPECT_NEAR(a.RealFromNormalised(0.5), 0.125, 1e-12);
    EXPECT_NEAR(b.RealFromNormalised(0.5), 0.5, 1e-12);
}

TEST(ParamModel, NegativeZeroIsShownWithoutSign)
{
    IParam two;
    two.DefineFloat("P2", 0., -1., 1., 0.01);
    // Ordinary printf formatting keeps the sign and would give "-0.00". The sign also has to go
    // when rounding produces the zero, as with -0.4 at no decimals.
    EXPECT_EQ(Format(two, -0.0), "0.00");
    IParam zero;
    zero.DefineFloat("P0", 0., -1., 1., 1.);
    EXPECT_EQ(Format(zero, -0.0), "0");
    EXPECT_EQ(Format(zero, -0.4), "0");
    EXPECT_EQ(Format(zero, -0.5), "-1"); // halves away from zero
}

TEST(ParamModel, SignAndNegateFlagsChangeTheNumericForm)
{
    IParam sign;
    sign.DefineFloat("S", 0., -6., 6., 0.1, "dB", kParamSignDisplay);
    EXPECT_EQ(Format(sign, 1.5), "+1.5");
    EXPECT_EQ(Format(sign, -1.5), "-1.5");
    // Zero gets no plus sign; only values above it do.
    EXPECT_EQ(Format(sign, 0.), "0.0");

    IParam negate;
    negate.DefineFloat("N", 0., -10., 0., 0.1, "dB", kParamNegateDisplay);
    EXPECT_EQ(Format(negate, -3.), "3.0");
    // The negation applies in both directions. Without it, a typed 3 would lie above the maximum
    // of 0 and be limited to 0.
    EXPECT_EQ(negate.ParseDisplay("3"), -3.);
}

TEST(ParamModel, DisplayTextsFormatAndParse)
{
    RatioParam ratio;
    // A string equal to a display text gives that text's value. Others are read as numbers and
    // then limited and stepped, so "7" ends at the top value 3 and "1.6" at 2.
    EXPECT_EQ(ratio.ParseDisplay("12:1"), 3.);
    EXPECT_EQ(ratio.ParseDisplay("7"), 3.);   // limited
    EXPECT_EQ(ratio.ParseDisplay("1.6"), 2.); // snapped
    EXPECT_EQ(ratio.ParseDisplay(""), 0.);
    EXPECT_EQ(Format(ratio, 2.), "8:1");
    EXPECT_EQ(Format(ratio, 2., false), "2");
    EXPECT_STREQ(ratio.FindDisplayText(1.), "4:1");
    // The lookup wants the exact value; 1.5 does not fall to a neighbour.
    EXPECT_STREQ(ratio.FindDisplayText(1.5), "");
    // Starts at a value no entry has, so the check for 3 proves that the call wrote it.
    double value = -1.;
    EXPECT_STREQ(ratio.DisplayTextAt(3, &value), "12:1");
    EXPECT_EQ(value, 3.);
    EXPECT_STREQ(ratio.DisplayTextAt(4, &value), ""); // past the end: nothing, not a crash

    // A second text for the same value is stored as a fifth entry, but formatting keeps using the
    // one added first.
    ratio.AddDisplayText(2., "second text");
    EXPECT_EQ(Format(ratio, 2.), "8:1");
    EXPECT_EQ(ratio.DisplayTextCount(), 5);

    std::string text;
    ratio.FormatDisplay(1., true, text, true); // normalised 1 is the real value 3
    EXPECT_EQ(text, "12:1");
}

TEST(ParamModel, AnEmptyDisplayTextFallsBackToTheNumber)
{
    IParam p;
    p.DefineInt("P", 1, 0, 2);
    p.AddDisplayText(1., "");
    EXPECT_EQ(Format(p, 1.), "1");
}

TEST(ParamModel, EffectiveLabelAndLabelledText)
{
    IParam attack;
    attack.DefineFloat("Attack", 0.5, 0.1, 2., 0.01, "ms", kParamNoFlags, "", ShapePowCurve(2.));
    EXPECT_STREQ(attack.EffectiveLabel(), "ms");
    EXPECT_EQ(WithLabel(attack), "0.50 ms");

    IParam mix;
    mix.DefineFloat("Mix", 100., 0., 100., 1., "%");
    EXPECT_EQ(WithLabel(mix), "100 %");

    IParam labelledSwitch;
    // The default of 2 has a display text, so the unit is left off and "8:1" stands alone. The
    // effective label depends on the current value: after moving to 1, which has no text, "x"
    // comes back.
    labelledSwitch.DefineInt("Ratio", 2, 0, 3, "x");
    labelledSwitch.AddDisplayText(2., "8:1");
    EXPECT_STREQ(labelledSwitch.EffectiveLabel(), "");
    EXPECT_EQ(WithLabel(labelledSwitch), "8:1");
    labelledSwitch.SetValue(1.);
    EXPECT_STREQ(labelledSwitch.EffectiveLabel(), "x");
    EXPECT_EQ(WithLabel(labelledSwitch), "1 x");
}

TEST(ParamModel, AFormatterReplacesTheNumericText)
{
    IParam p;
    // The step of 0.01 would give "0.50"; the formatter receives the real value and its text is
    // used instead.
    p.DefineFloat("F", 0.5, 0., 1., 0.01, "", kParamNoFlags, "", ShapeLinear(), kParamUnitCustom,
                  [](double v, std::string& out) { out = v > 0.4 ? "high" : "low"; });
    EXPECT_EQ(Format(p, 0.5), "high");
    EXPECT_EQ(Format(p, 0.1), "low");
}

TEST(ParamModel, TextsLongerThanTheirFieldsAreCut)
{
    const std::string longName(80, 'n');
    IParam p;
    // The step of 0.000001 asks for six decimals and 1e300 has 301 digits before the point, so the
    // number's text overflows too and is cut to 31 characters, like the name, the label and the
    // display text.
    p.DefineFloat(longName.c_str(), 0., 0., 1e300, 0.000001, longName.c_str());
    EXPECT_EQ(std::string(p.GetName()), std::string(31, 'n'));
    EXPECT_EQ(std::string(p.GetLabel()), std::string(31, 'n'));
    p.AddDisplayText(1., longName.c_str());
    EXPECT_EQ(std::string(p.FindDisplayText(1.)), std::string(31, 'n'));
    EXPECT_EQ(Format(p, 1e300).size(), 31u);
}

TEST(ParamModel, SourcesHaveTheirTraceNames)
{
    // The order must follow the enumerators of ParamSource. The loop runs to kNumParamSources, so
    // a new source needs its name added here at the same position.
    const char* names[] = {"Reset", "Host", "Preset", "UI", "Editor Delegate", "Recompile", "Unknown"};
    for (int i = 0; i < kNumParamSources; ++i)
        EXPECT_STREQ(ParamSourceName(static_cast<ParamSource>(i)), names[i]);
    EXPECT_STREQ(ParamSourceName(static_cast<ParamSource>(42)), "Unknown");
}

} // namespace
} // namespace dyx
