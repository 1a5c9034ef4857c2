/*
 * A command-line assignment is split at its first equals sign, its name is looked up in the
 * plug-in's parameter list, and its value is tried as a display text, then as a switch word, then
 * as a number. Failures are thrown as usage errors that quote the text given. The parsed value is
 * kept unlimited, so that LimitNotice can afterwards compare it with what the parameter would make
 * of it.
 */
#include "app/render/ParameterAssignment.h"

#include "app/console/CommandError.h"
#include "app/console/TextTable.h"
#include "framework/IEditorDelegate.h"
#include "plugin/DYXConfig.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace dyx
{

namespace
{

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Only the letters A to Z are folded; other bytes, such as those of accented letters, must match
// exactly. This does not depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](char c)
        { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A slot may be null or of kind none; both count as no parameter, so neither can be named or
// listed.
bool Declared(const IParam* param)
{
    return param && param->GetKind() != kParamKindNone;
}

// A percent sign follows the number directly and other units get a space: "50%" but "20 Hz".
std::string WithLabel(double v, const IParam& param)
{
    std::string text = ShortestNumber(v);
    if (param.GetLabel()[0])
    {
        if (param.GetLabel()[0] != '%')
            text += ' ';
        text += param.GetLabel();
    }
    return text;
}

// A finite decimal number that fills the text, optionally followed by the parameter's unit.
std::optional<double> ReadNumber(std::string_view text, const IParam& param)
{
    // The unit is cut only when something stands before it. With the label "Hz", "20 Hz" loses its
    // last two characters and is trimmed to "20", while "Hz" alone stays whole and fails as a
    // number below.
    const std::string_view label = param.GetLabel();
    if (!label.empty() && text.size() > label.size() &&
        SameIgnoringCase(text.substr(text.size() - label.size()), label))
        text = Trim(text.substr(0, text.size() - label.size()));
    // One sign at most: a '+' may stand before a number, never before another sign.
    if (!text.empty() && text.front() == '+')
    {
        // from_chars accepts a minus but no plus, so the plus is taken off here. Without the check
        // that follows, "+-3" would be read as -3.
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    double value = 0.;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "3.5x" is refused. from_chars also reads "inf" and
    // "nan", which the finite check turns away.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The panel labels the Bypass parameter's button as the plug-in's power: 1 runs the compressor.
constexpr std::string_view kPowerAlias = "Power";

bool IsBypass(int index, const IEditorDelegate& parameters)
{
    // The index alone is not enough: the name must agree too. The index must be within the list,
    // because the parameter is used without a null check.
    return index == kBypass && SameIgnoringCase(parameters.GetParam(index)->GetName(), "Bypass");
}

// A two-position parameter; On and Off say which position without knowing its display texts.
bool IsSwitch(const IParam& param)
{
    const int kind = param.GetKind();
    return (kind == kParamKindInt || kind == kParamKindBool) && param.GetMin() == 0. && param.GetMax() == 1.;
}

// On/Off, true/false, yes/no in any letter case; nothing for any other text.
std::optional<double> SwitchWord(std::string_view text)
{
    for (const char* on : {"on", "true", "yes"})
        if (SameIgnoringCase(text, on))
            return 1.;
    for (const char* off : {"off", "false", "no"})
        if (SameIgnoringCase(text, off))
            return 0.;
    return std::nullopt;
}

std::string ValidValues(const IParam& param)
{
    // For a parameter from 0 to 1 without a unit and with the texts "Off" and "On", this gives:
    // give a number from 0 to 1 or one of "Off", "On".
    std::string text =
        "give a number from " + WithLabel(param.GetMin(), param) + " to " + WithLabel(param.GetMax(), param);
    if (param.DisplayTextCount() > 0)
    {
        text += " or one of ";
        for (int t = 0; t < param.DisplayTextCount(); ++t)
        {
            if (t)
                text += ", ";
            text += '"';
            text += param.DisplayTextAt(t);
            text += '"';
        }
    }
    return text;
}

} // namespace

int FindParameter(std::string_view name, const IEditorDelegate& parameters)
{
    // The range is checked before IsBypass, which reads the parameter at that index straight away.
    if (SameIgnoringCase(name, kPowerAlias) && kBypass < parameters.NParams() &&
        IsBypass(kBypass, parameters))
        return kBypass;
    for (int i = 0; i < parameters.NParams(); ++i)
        if (Declared(parameters.GetParam(i)) && SameIgnoringCase(name, parameters.GetParam(i)->GetName()))
            return i;
    // Names are tried first, so digits count as an index only when no parameter has them as its
    // name. The whole text must be the number: "3x" and an empty name both end in -1.
    int index = -1;
    const auto result = std::from_chars(name.data(), name.data() + name.size(), index);
    if (result.ec == std::errc() && result.ptr == name.data() + name.size() &&
        Declared(parameters.GetParam(index)))
        return index;
    return -1;
}

std::string ParameterNameList(const IEditorDelegate& parameters)
{
    std::string list;
    for (int i = 0; i < parameters.NParams(); ++i)
    {
        if (!Declared(parameters.GetParam(i)))
            continue;
        if (!list.empty())
            list += ", ";
        list += parameters.GetParam(i)->GetName();
    }
    return list;
}

ParameterAssignment ParseParameterAssignment(const std::string& text, const IEditorDelegate& parameters)
{
    // Only the first equals sign splits the text; any later one belongs to the value. Spaces and
    // tabs around both halves are trimmed.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError("--set " + text + ": expected NAME=VALUE, for example --set \"Input=20\"");
    const std::string_view name = Trim(std::string_view(text).substr(0, equals));
    const std::string_view valueText = Trim(std::string_view(text).substr(equals + 1));

    ParameterAssignment assignment;
    assignment.text = text;
    assignment.index = FindParameter(name, parameters);
    if (assignment.index < 0)
        throw UsageError(
            "--set " + text + ": no parameter \"" + std::string(name) +
            "\"; valid names (or their indices from dyx params): " + ParameterNameList(parameters));
    const IParam& param = *parameters.GetParam(assignment.index);

    // The parameter's own texts go first, so they win over the general switch words and over plain
    // numbers. The value comes from the parameter, not from the position in the list.
    for (int t = 0; t < param.DisplayTextCount(); ++t)
    {
        double value = 0.;
        if (SameIgnoringCase(valueText, param.DisplayTextAt(t, &value)))
        {
            assignment.value = value;
            return assignment;
        }
    }
    // A word such as "on" given to a parameter that is not a switch falls through to the number
    // reader, which refuses it with the list of valid values.
    if (const std::optional<double> word = SwitchWord(valueText); word && IsSwitch(param))
    {
        // Bypass counts the other way round from its name (1 runs the compressor), so "Bypass=On"
        // would mean the opposite of what it says; its power alias takes the words instead.
        if (IsBypass(assignment.index, parameters) && !SameIgnoringCase(name, kPowerAlias))
            throw UsageError("--set " + text +
                             ": Bypass 1 runs the compressor and 0 passes the input "
                             "through, so \"" +
                             std::string(valueText) +
                             "\" would read backwards; give Bypass=0 or Bypass=1, or Power=On or Power=Off");
        assignment.value = *word;
        return assignment;
    }
    const std::optional<double> number = ReadNumber(valueText, param);
    if (!number)
        throw UsageError("--set " + text + ": \"" + std::string(valueText) + "\" is not a value of " +
                         param.GetName() + "; " + ValidValues(param));
    assignment.value = *number;
    return assignment;
}

std::optional<std::string> LimitNotice(const ParameterAssignment& assignment,
                                       const IEditorDelegate& parameters)
{
    const IParam& param = *parameters.GetParam(assignment.index);
    // The comparison is exact: a notice is due as soon as the parameter would change the value at
    // all. The assignment must hold an index that ParseParameterAssignment has resolved.
    const double limited = param.LimitValue(assignment.value);
    if (limited == assignment.value)
        return std::nullopt;
    // A value with a display text is shown as number and text, such as "3 (8:1)"; one with only a
    // unit is shown as "20 Hz"; otherwise the parameter's own formatting stands.
    std::string shown;
    param.FormatDisplay(limited, false, shown, true);
    if (param.GetLabel()[0] && !param.FindDisplayText(limited)[0])
        shown = WithLabel(limited, param);
    else if (param.FindDisplayText(limited)[0])
        shown = ShortestNumber(limited) + " (" + shown + ")";
    // A changed value within the range can only have moved to a step. With a range of 0 to 10 in
    // steps of 1, 12 is reported as limited and 2.5 as snapped.
    if (assignment.value < param.GetMin() || assignment.value > param.GetMax())
        return "--set " + assignment.text + ": " + param.GetName() + " takes " +
               WithLabel(param.GetMin(), param) + " to " + WithLabel(param.GetMax(), param) +
               "; limited to " + shown;
    return "--set " + assignment.text + ": " + param.GetName() + " moves in steps of " +
           ShortestNumber(param.GetStep()) + "; snapped to " + shown;
}

} // namespace dyx
