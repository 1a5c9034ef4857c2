#pragma once

#include <span>
#include <string_view>

namespace dyx
{

// An image as the editor's layout asks for it: the short name and the number of frames its strip holds.
struct EditorImage
{
    std::string_view name;
    int frames;
};

// The ten images of the front panel in a fixed order: "BG.png", "BKNOB.png", "MKNOB.png", "SKNOB.png",
// "SWKNOB.png", "SW.png", "INTSW.png", "OVER.png", "VM.png", "NEEDLE.png".
std::span<const EditorImage> EditorImages();

// The frame count the layout uses for an image name (matched exactly), or 0 for a name not listed.
int EditorImageFrames(std::string_view name);

// Logical units of an image found at `sourceScale` pixels per unit: the whole strip is
// trunc(pixels / scale) each way, and one frame of a vertical strip is that height / frames by integer
// division ("NEEDLE.png", 302 x 11041 at scale 2 with 61 frames: 151 x 90 per frame).
struct LogicalSize
{
    int width = 0;
    int height = 0;
};
LogicalSize LogicalStripSize(int pixelWidth, int pixelHeight, int sourceScale);
LogicalSize LogicalFrameSize(int pixelWidth, int pixelHeight, int frames, int sourceScale);

} // namespace dyx
