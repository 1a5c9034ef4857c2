#include "app/EditorOpening.h"

#include "app/CommandError.h"
#include "app/PluginHost.h"
#include "app/PluginSetup.h"
#include "app/TextTable.h"
#include "plugin/DYX.h"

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
        IPlugAAX& plug = host.Host().Plugin();
        IEditorDelegate::EditorState remembered = plug.GetRememberedEditorState();
        // A state that never saw the editor holds no size: the editor's own is kept.
        if (remembered.width <= 0 || remembered.height <= 0)
        {
            remembered.width = plug.GetConfig().plugWidth;
            remembered.height = plug.GetConfig().plugHeight;
        }
        remembered.scale = static_cast<float>(drawScale);
        plug.RememberEditorState(remembered);
    }
}

void CheckScale(double scale, double lowest, double highest, const std::string& option)
{
    if (!std::isfinite(scale) || scale < lowest || scale > highest)
        throw UsageError(option + " " + ShortestNumber(scale) + ": give a scale from " +
                         ShortestNumber(lowest) + " to " + ShortestNumber(highest));
}

} // namespace dyx
