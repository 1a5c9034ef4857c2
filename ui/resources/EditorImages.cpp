/*
 * Serves the front panel's image table and does the integer arithmetic that turns pixel sizes into
 * logical ones; the table is a compile-time constant, so the span handed out stays valid for the
 * whole run.
 */
#include "ui/resources/EditorImages.h"

#include <array>

namespace dyx
{

namespace
{

constexpr std::array<EditorImage, 10> kEditorImages = {{
    {"BG.png", 1},
    {"BKNOB.png", 61},
    {"MKNOB.png", 61},
    {"SKNOB.png", 61},
    {"SWKNOB.png", 4},
    {"SW.png", 2},
    {"INTSW.png", 2},
    {"OVER.png", 2},
    {"VM.png", 2},
    {"NEEDLE.png", 61},
}};

} // namespace

std::span<const EditorImage> EditorImages()
{
    return kEditorImages;
}

int EditorImageFrames(std::string_view name)
{
    for (const EditorImage& image : kEditorImages)
        if (image.name == name)
            return image.frames;
    return 0;
}

LogicalSize LogicalStripSize(int pixelWidth, int pixelHeight, int sourceScale)
{
    if (sourceScale < 1)
        return {};
    return {pixelWidth / sourceScale, pixelHeight / sourceScale};
}

LogicalSize LogicalFrameSize(int pixelWidth, int pixelHeight, int frames, int sourceScale)
{
    const LogicalSize strip = LogicalStripSize(pixelWidth, pixelHeight, sourceScale);
    // Keeps the division below from dividing by zero; EditorImageFrames returns 0 for an unlisted
    // name, which gives 0 x 0 here.
    if (frames < 1)
        return {};
    return {strip.width, strip.height / frames};
}

} // namespace dyx
