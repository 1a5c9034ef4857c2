#pragma once

#include "ui/graphics/APIBitmap.h"
#include "ui/graphics/DecodedImage.h"
#include "ui/graphics/IBlend.h"
#include "ui/graphics/IColor.h"
#include "ui/graphics/IRECT.h"
#include "ui/graphics/IText.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace dyx
{

// Everything the graphics context needs from whatever turns drawing into pixels. All coordinates are
// logical units; the back end maps them to its target at the scale of the current frame.
class DrawingBackend
{
public:
    virtual ~DrawingBackend() = default;

    // The back end's own copy of a decoded image, or nullptr when it cannot make one.
    virtual std::unique_ptr<BackendImage> CreateImage(const DecodedImage& image) = 0;
    // Makes a TrueType font available under `id`; false when the bytes are not a font.
    virtual bool LoadFont(const std::string& id, std::span<const unsigned char> bytes) = 0;
    virtual bool HasFont(const std::string& id) const = 0;

    // A frame draws onto the back end's current target: `scale` target pixels per logical unit, and
    // nothing outside `clip` changes. False when there is no target to draw on.
    virtual bool BeginFrame(float scale, const IRECT& clip) = 0;
    virtual void EndFrame() = 0;

    // Draws the part of `bitmap` at logical offset (srcX, srcY) of the size of `dest` into `dest`,
    // filtering when scaled.
    virtual void DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                            const IBlend& blend) = 0;

    // One path at a time: built, then filled or stroked (which clears it).
    virtual void PathMoveTo(float x, float y) = 0;
    virtual void PathLineTo(float x, float y) = 0;
    // Clockwise (in y-down coordinates) from angle a1 to a2, in radians from the positive x axis.
    virtual void PathArc(float cx, float cy, float radius, float a1, float a2) = 0;
    virtual void PathClose() = 0;
    virtual void PathFill(const IColor& color, const IBlend& blend) = 0;
    virtual void PathStroke(const IColor& color, float thickness, const IBlend& blend) = 0;

    // Writes `text` in the style's font, aligned inside `bounds`; nothing when the font is missing.
    virtual void DrawText(const IText& style, std::string_view text, const IRECT& bounds,
                          const IBlend& blend) = 0;
    // Width and height the text takes in logical units (0 x 0 when the font is missing).
    virtual void MeasureText(const IText& style, std::string_view text, float& width, float& height) = 0;
};

} // namespace dyx
