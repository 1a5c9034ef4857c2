#pragma once

#include <string>

namespace dyx
{

class IParam;

// The identifier an AAX host knows a parameter by: the decimal text of its index + 1 (index 0 is
// "1"), so that no parameter ever shares the master bypass's place.
inline std::string AAXParameterID(int paramIdx)
{
    return std::to_string(paramIdx + 1);
}

// How the host maps a normalised position (0..1) to the parameter's value and back.
enum class AAXTaperKind
{
    kBoolean,       // off below one half, on from one half
    kLinearInteger, // linear over minimum..maximum, rounded to whole numbers
    kParamMapping,  // the plug-in parameter's own shape, range and step
};

struct AAXTaper
{
    AAXTaperKind kind = AAXTaperKind::kBoolean;
    double minimum = 0.;
    double maximum = 1.;
    const IParam* param = nullptr; // kParamMapping only

    // n is limited to 0..1 first; the result always lies within the parameter's range.
    double RealFromNormalised(double normalised) const;
    double NormalisedFromReal(double value) const;
    // A value as the parameter can hold it: limited to its range and, where stepped, its steps.
    double Constrain(double value) const;
    // "boolean", "linear integer", or "mapping" followed by the shape ("mapping linear", "mapping pow 2").
    std::string Name() const;
};

// How the host shows a value.
enum class AAXDisplayKind
{
    kBooleanTexts, // offText for off, onText for on
    kNumber,       // fixed decimals with the unit directly after
    kDisplayTexts, // the plug-in parameter's display texts
};

struct AAXDisplay
{
    AAXDisplayKind kind = AAXDisplayKind::kNumber;
    int decimals = 0;
    std::string unit;
    std::string offText;
    std::string onText;
    const IParam* param = nullptr; // kDisplayTexts only

    std::string Text(double value) const;
};

enum class AAXParameterType
{
    kContinuous,
    kDiscrete,
};

// One parameter as registered with the host: fixed once registration is done.
struct AAXHostParameter
{
    std::string id;
    std::string name;
    double defaultValue = 0.; // in the parameter's own units (0 or 1 for a boolean)
    bool automatable = true;
    AAXTaper taper;
    AAXDisplay display;
    int steps = 0;
    AAXParameterType type = AAXParameterType::kContinuous;
    int paramIdx = -1; // the plug-in's parameter index; -1 for the host's own master bypass

    double DefaultNormalised() const { return taper.NormalisedFromReal(defaultValue); }
    // The host's text for a normalised position.
    std::string DisplayText(double normalised) const
    {
        return display.Text(taper.RealFromNormalised(normalised));
    }
};

const char* AAXParameterTypeName(AAXParameterType type);

} // namespace dyx
