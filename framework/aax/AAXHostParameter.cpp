/*
 * Translates parameter values between the host's 0..1 position, the real value and the text shown.
 * An AAXTaper does the numeric side by its kind: boolean and integer tapers calculate here, while
 * a mapping taper hands the work to its IParam if it has one. An AAXDisplay turns a real value
 * into text, independently of the taper.
 */
#include "framework/aax/AAXHostParameter.h"

#include "framework/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dyx
{

namespace
{

double LimitNormalised(double normalised)
{
    // NaN is tested first because std::clamp would pass it through.
    return std::isnan(normalised) ? 0. : std::clamp(normalised, 0., 1.);
}

std::string ShapeName(const Shape& shape)
{
    // The shape's dynamic type decides the name; one that is neither power nor exponential is
    // reported as linear.
    if (const auto* pow = dynamic_cast<const ShapePowCurve*>(&shape))
    {
        char text[48];
        std::snprintf(text, sizeof text, "pow %g", pow->exponent);
        return text;
    }
    if (dynamic_cast<const ShapeExp*>(&shape))
        return "exp";
    return "linear";
}

std::string IntegerText(double value)
{
    char text[48];
    // Negative zero compares equal to 0, so it is replaced and prints without a sign.
    std::snprintf(text, sizeof text, "%.0f", value == 0. ? 0. : value);
    return text;
}

} // namespace

double AAXTaper::RealFromNormalised(double normalised) const
{
    const double n = LimitNormalised(normalised);
    switch (kind)
    {
    case AAXTaperKind::kBoolean:
        return n >= 0.5 ? 1. : 0.;
    case AAXTaperKind::kLinearInteger:
        // Rounds to the nearest whole step: with a range of 1 to 5, position 0.4 gives 2.6 and so
        // 3, which NormalisedFromReal places at 0.5.
        return std::clamp(std::round(n * (maximum - minimum) + minimum), minimum, maximum);
    case AAXTaperKind::kParamMapping:
        return param ? param->RealFromNormalised(n) : n;
    }
    return n;
}

double AAXTaper::NormalisedFromReal(double value) const
{
    switch (kind)
    {
    case AAXTaperKind::kBoolean:
        return value != 0. ? 1. : 0.;
    case AAXTaperKind::kLinearInteger:
    {
        const double range = maximum - minimum;
        // Written as a negation so that a NaN range is caught too, along with an empty or reversed
        // one, before the division.
        if (!(range > 0.))
            return 0.;
        return LimitNormalised((std::clamp(value, minimum, maximum) - minimum) / range);
    }
    case AAXTaperKind::kParamMapping:
        // Without a parameter the value is taken as a position already and only limited to 0..1.
        return param ? param->NormaliseValue(value) : LimitNormalised(value);
    }
    return 0.;
}

double AAXTaper::Constrain(double value) const
{
    switch (kind)
    {
    case AAXTaperKind::kBoolean:
        return value != 0. ? 1. : 0.;
    case AAXTaperKind::kLinearInteger:
        // Rounding comes before limiting, so the result stays within the bounds even if they are
        // not whole numbers.
        return std::clamp(std::round(value), minimum, maximum);
    case AAXTaperKind::kParamMapping:
        return param ? param->LimitValue(value) : value;
    }
    return value;
}

std::string AAXTaper::Name() const
{
    switch (kind)
    {
    case AAXTaperKind::kBoolean:
        return "boolean";
    case AAXTaperKind::kLinearInteger:
        return "linear integer";
    case AAXTaperKind::kParamMapping:
        // A mapping without a parameter passes positions straight through, hence "linear".
        return "mapping " + (param ? ShapeName(param->GetShape()) : std::string("linear"));
    }
    return "";
}

std::string AAXDisplay::Text(double value) const
{
    switch (kind)
    {
    case AAXDisplayKind::kBooleanTexts:
        return value != 0. ? onText : offText;
    case AAXDisplayKind::kNumber:
    {
        char text[64];
        // Never show "-0" for a value that is zero.
        std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 6), value == 0. ? 0. : value);
        return text + unit;
    }
    case AAXDisplayKind::kDisplayTexts:
    {
        // The text is looked up by real value, not by position.
        const char* found = param ? param->FindDisplayText(value) : "";
        // A value without a text of its own still shows something the user can read.
        return found[0] != '\0' ? std::string(found) : IntegerText(value);
    }
    }
    return "";
}

const char* AAXParameterTypeName(AAXParameterType type)
{
    return type == AAXParameterType::kDiscrete ? "discrete" : "continuous";
}

} // namespace dyx
