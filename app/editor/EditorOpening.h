#pragma once

#include <string>
#include <vector>

namespace dyx
{

class Console;
class PluginHost;

// A plug-in instance as a host has it when it opens the editor: the preset restored first (when
// `state` is not empty), then the `--set` values in order. A draw scale > 0 replaces the one the
// state remembers, so that the editor opens at it.
void PrepareForEditor(PluginHost& host, const std::string& state, const std::vector<std::string>& sets,
                      double drawScale, Console& console);

// Why an option's text is not a number ("" when it is one): for an option's check, so that an
// empty text is refused as such instead of being read as 0.
std::string NumberTextProblem(const std::string& text);

// The ranges a scale given on the command line must lie in, as the editor holds them.
struct ScaleRange
{
    double lowest;
    double highest;
};
extern const ScaleRange kDrawScaleRange;
extern const ScaleRange kScreenScaleRange;
// "0.5 to 2": a range as help texts and messages write it.
std::string RangeText(const ScaleRange& range);

// A usage error for a screen or draw scale outside the range (NaN and infinities included).
void CheckScale(double scale, const ScaleRange& range, const std::string& option);

} // namespace dyx
