/*
 * Sets up a plug-in instance for the editor and vets the numbers given as options. The setup runs
 * from the general to the specific: preset, then assignments, then draw scale, so a later source
 * wins over an earlier one.
 */
#include "app/editor/EditorOpening.h"

#include "app/console/CommandError.h"
#include "app/console/TextTable.h"
#include "app/render/PluginHost.h"
#include "app/render/PluginSetup.h"
#include "framework/DrawScale.h"
#include "plugin/DYXConfig.h"
#include "ui/graphics/ScreenScale.h"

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
    // from_chars skips no leading space and takes no plus sign, so " 1" and "+1" are refused, and
    // "1.5x" fails because reading stops before the x. "nan" and "inf" do pass; CheckScale turns
    // those away.
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        return "\"" + text + "\" is not a number";
    return "";
}

const ScaleRange kDrawScaleRange{kMinDrawScale, kMaxDrawScale};
const ScaleRange kScreenScaleRange{kMinScreenScale, kMaxScreenScale};

std::string RangeText(const ScaleRange& range)
{
    return ShortestNumber(range.lowest) + " to " + ShortestNumber(range.highest);
}

void CheckScale(double scale, const ScaleRange& range, const std::string& option)
{
    // NaN compares false with both bounds, hence the separate finite test. The bounds themselves
    // are accepted.
    if (!std::isfinite(scale) || scale < range.lowest || scale > range.highest)
        throw UsageError(option + " " + ShortestNumber(scale) + ": give a scale from " + RangeText(range));
}

} // namespace dyx
