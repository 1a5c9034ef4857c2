#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dyx
{

class IEditorDelegate;

// One `--set NAME=VALUE`, resolved against the plug-in's own parameter list: NAME is a parameter's
// name (any letter case) or its index; VALUE a real value in the parameter's unit, optionally
// followed by the unit ("-3.5", "20 Hz"), or one of its display texts ("8:1"). A switch (0 or 1)
// also takes On/Off, true/false and yes/no; Bypass does not (1 runs the compressor), but its
// alias Power does: Power=On is Bypass=1.
struct ParameterAssignment
{
    std::string text; // as given, for messages
    int index = -1;
    double value = 0.; // as given: the plug-in limits it when it takes it
};

// Throws a usage error naming the parameter (and listing the valid names or values) when NAME is
// unknown or VALUE unreadable; NaN and infinities are unreadable.
ParameterAssignment ParseParameterAssignment(const std::string& text, const IEditorDelegate& parameters);

// A warning when the plug-in will not take the value as given: outside the range (limited to the
// bound) or between steps of a stepped parameter (snapped).
std::optional<std::string> LimitNotice(const ParameterAssignment& assignment,
                                       const IEditorDelegate& parameters);

// The index of the declared parameter named `name` (any letter case) or numbered by it; -1 for none.
// "Power" names Bypass, as the panel's power button does.
int FindParameter(std::string_view name, const IEditorDelegate& parameters);

// The names a user can give, in index order: "Input, Output, ...".
std::string ParameterNameList(const IEditorDelegate& parameters);

} // namespace dyx
