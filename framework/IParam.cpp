#include "framework/IParam.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace dyx
{

namespace
{

// Names, labels and texts live in fixed 32-character fields; longer input is cut rather than
// allowed to run past the field.
void CopyText(char (&field)[kParamTextLength], const char* text)
{
    std::snprintf(field, sizeof field, "%s", text ? text : "");
}

void CutToField(std::string& output)
{
    if (output.size() > kParamTextLength - 1)
        output.resize(kParamTextLength - 1);
}

} // namespace

const char* ParamKindName(int kind)
{
    switch (kind)
    {
    case kParamKindBool:
        return "bool";
    case kParamKindInt:
        return "int";
    case kParamKindEnum:
        return "enum";
    case kParamKindFloat:
        return "float";
    default:
        return "none";
    }
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

void IParam::DefineFloat(const char* name, double defaultValue, double minimum, double maximum, double step,
                         const char* label, int flags, const char* group, const Shape& shape, int unit,
                         DisplayFormatter displayFormatter)
{
    if (mKind == kParamKindNone)
        mKind = kParamKindFloat;

    CopyText(mName, name);
    CopyText(mLabel, label);
    CopyText(mGroup, group);

    mMin = minimum;
    mMax = (minimum + step > maximum) ? minimum + step : maximum;
    mStep = step;
    mDefault = defaultValue;
    mUnit = unit;
    mFlags = flags;
    mDisplayFormatter = std::move(displayFormatter);

    mValue.store(LimitValue(defaultValue));

    int precision = 0;
    for (double s = step; std::floor(s) != s && precision < 6; s *= 10.0)
        ++precision;
    mDisplayPrecision = precision;

    mShape = shape.Copy();
    mShape->Prepare(*this);
}

void IParam::DefineInt(const char* name, int defaultValue, int minimum, int maximum, const char* label,
                       int flags, const char* group)
{
    if (mKind == kParamKindNone)
        mKind = kParamKindInt;
    DefineFloat(name, defaultValue, minimum, maximum, 1.0, label, flags | kParamStepped, group, ShapeLinear(),
                kParamUnitCustom, nullptr);
}

void IParam::DefineEnum(const char* name, int defaultValue, int count, const char* label, int flags,
                        const char* group, const std::vector<const char*>& texts)
{
    if (mKind == kParamKindNone)
        mKind = kParamKindEnum;
    DefineInt(name, defaultValue, 0, count - 1, label, flags | kParamStepped, group);
    for (std::size_t i = 0; i < texts.size(); ++i)
        AddDisplayText(static_cast<double>(i), texts[i]);
}

void IParam::DefineBool(const char* name, bool defaultOn, const char* label, int flags, const char* group,
                        const char* offText, const char* onText)
{
    if (mKind == kParamKindNone)
        mKind = kParamKindBool;
    DefineEnum(name, defaultOn ? 1 : 0, 2, label, flags, group, {offText, onText});
}

void IParam::AddDisplayText(double value, const char* text)
{
    DisplayText entry{value, {}};
    CopyText(entry.text, text);
    mDisplayTexts.push_back(entry);
}

double IParam::LimitValue(double x) const
{
    if (mFlags & kParamStepped)
        x = std::round(x / mStep) * mStep;
    if (mMin > x)
        x = mMin;
    if (x > mMax)
        x = mMax;
    return x;
}

void IParam::SetValue(double x)
{
    const double limited = LimitValue(x);
    if (!std::isnan(limited))
        mValue.store(limited);
}

double IParam::NormaliseValue(double x) const
{
    double y = mShape->MapToNormalised(LimitValue(x), *this);
    if (y < 0.0)
        y = 0.0;
    if (y > 1.0)
        y = 1.0;
    return y;
}

double IParam::RealFromNormalised(double normalised) const
{
    return LimitValue(mShape->MapToReal(normalised, *this));
}

void IParam::FormatDisplay(double x, bool xIsNormalised, std::string& output, bool useDisplayTexts) const
{
    if (xIsNormalised)
        x = RealFromNormalised(x);

    if (mDisplayFormatter)
    {
        mDisplayFormatter(x, output);
        return;
    }

    if (useDisplayTexts)
    {
        for (const DisplayText& entry : mDisplayTexts)
        {
            if (entry.value == x)
            {
                if (entry.text[0] != '\0')
                {
                    output = entry.text;
                    return;
                }
                break;
            }
        }
    }

    double d = (mFlags & kParamNegateDisplay) ? -x : x;
    if (d == 0.0)
        d = 0.0; // never show "-0"

    char text[kParamTextLength + 32];
    if (mDisplayPrecision == 0)
    {
        const double rounded = std::round(d);
        if (std::fabs(rounded) < 9.0e18)
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(rounded));
        else
            std::snprintf(text, sizeof text, "%.0f", rounded);
    }
    else if ((mFlags & kParamSignDisplay) && d != 0.0)
    {
        char format[16];
        std::snprintf(format, sizeof format, "%%+.%df", mDisplayPrecision);
        std::snprintf(text, sizeof text, format, d);
    }
    else
    {
        std::snprintf(text, sizeof text, "%.*f", mDisplayPrecision, d);
    }
    output = text;
    CutToField(output);
}

void IParam::FormatDisplayWithLabel(std::string& output, bool useDisplayTexts) const
{
    FormatDisplay(GetValue(), false, output, useDisplayTexts);
    const char* label = EffectiveLabel();
    if (label[0] != '\0')
    {
        output += ' ';
        output += label;
    }
}

const char* IParam::FindDisplayText(double x) const
{
    for (const DisplayText& entry : mDisplayTexts)
    {
        if (entry.value == x)
            return entry.text;
    }
    return "";
}

const char* IParam::DisplayTextAt(int index, double* outValue) const
{
    if (index < 0 || index >= DisplayTextCount())
        return "";
    if (outValue)
        *outValue = mDisplayTexts[index].value;
    return mDisplayTexts[index].text;
}

const char* IParam::EffectiveLabel() const
{
    const double value = GetValue();
    // Values outside the integer range cannot have a display text (and must not be truncated).
    if (mDisplayTexts.empty() || !(std::fabs(value) < 2147483648.0))
        return mLabel;
    const int truncated = static_cast<int>(value);
    return FindDisplayText(truncated)[0] != '\0' ? "" : mLabel;
}

double IParam::ParseDisplay(const char* text) const
{
    if (!text)
        text = "";
    for (const DisplayText& entry : mDisplayTexts)
    {
        if (std::strcmp(entry.text, text) == 0)
            return entry.value;
    }

    if (mKind == kParamKindBool || mKind == kParamKindEnum)
        return 0.0;

    double v = std::strtod(text, nullptr);
    if (std::isnan(v))
        v = 0.0; // "nan" reads as text without a number
    if (mFlags & kParamNegateDisplay)
        v = -v;
    return LimitValue(v);
}

} // namespace dyx
