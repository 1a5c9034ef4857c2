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

// A usage error for a screen or draw scale outside lowest..highest (NaN and infinities included).
void CheckScale(double scale, double lowest, double highest, const std::string& option);

} // namespace dyx
