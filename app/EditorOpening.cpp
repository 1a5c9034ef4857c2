#include "app/EditorOpening.h"

#include "app/CommandError.h"
#include "app/PluginHost.h"
#include "app/PluginSetup.h"
#include "app/TextTable.h"
#include "plugin/DYX.h"

#include <charconv>
#include <cmath>

namespace dyx
{

void PrepareForEditor(PluginHost& host, const std::string& state, const std::vector<std::string>& sets,
                      double drawScale, Console& console)
{
    if (!state.empty())
        RestorePreset(host, state, console);
    ApplyAssignments(host, sets, console);
    if (drawScale > 0.)
    {
        // The panel's own size with the scale asked for: whatever size the state holds (none, or a
        // damaged one) the block stays one the editor can show.
        IPlugAAX& plug = host.Host().Plugin();
        plug.RememberEditorState(
            {plug.GetConfig().plugWidth, plug.GetConfig().plugHeight, static_cast<float>(drawScale)});
    }
}

std::string NumberTextProblem(const std::string& text)
{
    double value = 0.;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return "\"" + text + "\" is not a number";
    return "";
}

void CheckScale(double scale, double lowest, double highest, const std::string& option)
{
    if (!std::isfinite(scale) || scale < lowest || scale > highest)
        throw UsageError(option + " " + ShortestNumber(scale) + ": give a scale from " +
                         ShortestNumber(lowest) + " to " + ShortestNumber(highest));
}

} // namespace dyx
