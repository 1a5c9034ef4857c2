#pragma once

#include "ui/graphics/DrawingBackend.h"

#include <cairo.h>

#include <map>
#include <string>

namespace dyx
{

// Draws with Cairo onto whatever surface it is given: an image surface for pictures and tests, a
// window's surface for the screen. Images are kept as premultiplied ARGB image surfaces and scaled
// into their logical rectangles with Cairo's good filter; text is set in fonts made from TrueType
// bytes through FreeType.
class CairoBackend : public DrawingBackend
{
public:
    CairoBackend() = default;
    ~CairoBackend() override;
    CairoBackend(const CairoBackend&) = delete;
    CairoBackend& operator=(const CairoBackend&) = delete;

    // The surface frames are drawn on (not owned); its size should be the editor's physical size.
    void SetTarget(cairo_surface_t* target) { mTarget = target; }
    cairo_surface_t* GetTarget() const { return mTarget; }

    std::unique_ptr<BackendImage> CreateImage(const DecodedImage& image) override;
    bool LoadFont(const std::string& id, std::span<const unsigned char> bytes) override;
    bool HasFont(const std::string& id) const override { return mFonts.count(id) != 0; }

    bool BeginFrame(float scale, const IRECT& clip) override;
    void EndFrame() override;

    void DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                    const IBlend& blend) override;

    void PathMoveTo(float x, float y) override;
    void PathLineTo(float x, float y) override;
    void PathArc(float cx, float cy, float radius, float a1, float a2) override;
    void PathClose() override;
    void PathFill(const IColor& color, const IBlend& blend) override;
    void PathStroke(const IColor& color, float thickness, const IBlend& blend) override;

    void DrawText(const IText& style, std::string_view text, const IRECT& bounds,
                  const IBlend& blend) override;
    void MeasureText(const IText& style, std::string_view text, float& width, float& height) override;

private:
    // Sets the style's font on `cr`; false when it was never loaded.
    bool SelectFont(cairo_t* cr, const IText& style) const;
    void SetSource(const IColor& color, const IBlend& blend);

    cairo_surface_t* mTarget = nullptr;
    cairo_t* mCr = nullptr;
    std::map<std::string, cairo_font_face_t*> mFonts;
    // Text measured outside a frame is measured on this small surface.
    cairo_surface_t* mMeasureSurface = nullptr;
};

// The Cairo surface of an image made by a CairoBackend, or nullptr for another back end's image.
cairo_surface_t* CairoSurfaceOf(const APIBitmap& bitmap);

} // namespace dyx
