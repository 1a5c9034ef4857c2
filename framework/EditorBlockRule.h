#pragma once

#include "framework/Config.h"
#include "framework/DrawScale.h"

#include <cstdint>

namespace dyx
{

// What an editor block from outside (a stored chunk, a host's message, a preset) says, judged as one
// record: all zero is "not set" (what a chunk holds before the editor ever opened); the panel's own
// logical size with a finite draw scale between kMinDrawScale and kMaxDrawScale is
// usable; anything else is foreign and ignored as a whole, never clamped field by field, since a
// size taken apart from its scale crops the panel or leaves blank space beside it.
enum class EditorBlockKind
{
    kNotSet,
    kUsable,
    kForeign,
};

EditorBlockKind ClassifyEditorBlock(std::int32_t width, std::int32_t height, float scale,
                                    const Config& config);

} // namespace dyx
