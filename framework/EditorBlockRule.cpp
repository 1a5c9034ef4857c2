#include "framework/EditorBlockRule.h"

#include <cmath>

namespace dyx
{

EditorBlockKind ClassifyEditorBlock(std::int32_t width, std::int32_t height, float scale,
                                    const Config& config)
{
    if (width == 0 && height == 0 && scale == 0.f)
        return EditorBlockKind::kNotSet;
    // The editor keeps its logical size and scales only its drawing, so every block it writes holds
    // exactly the panel's size.
    const bool panelSize =
        width == config.plugWidth && height == config.plugHeight && width > 0 && height > 0;
    const bool scaleInRange = std::isfinite(scale) && scale >= kMinDrawScale && scale <= kMaxDrawScale;
    return panelSize && scaleInRange ? EditorBlockKind::kUsable : EditorBlockKind::kForeign;
}

} // namespace dyx
