/*
 * Keeps a Cairo surface the size of the window and moves each change through it. Redraw first lets
 * MatchWindow fit the surface, then has the graphics context draw its dirty area, and finally
 * presents that area in pixels. The surface is owned here while the back end and the window are
 * handed the same pointer, so both must be told whenever it is replaced or destroyed.
 */
#include "ui/graphics/EditorImage.h"

#include "ui/graphics/CairoBackend.h"
#include "ui/graphics/EditorWindow.h"
#include "ui/graphics/IGraphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace dyx
{

EditorImage::EditorImage(IGraphics& graphics, CairoBackend& backend, EditorWindow& window)
    : mGraphics(graphics), mBackend(backend), mWindow(window)
{
}

EditorImage::~EditorImage()
{
    // A back end that has since been given another target keeps it.
    if (mBackend.GetTarget() == mImage)
        mBackend.SetTarget(nullptr);
    mWindow.SetImage(nullptr);
    if (mImage)
        cairo_surface_destroy(mImage);
}

void EditorImage::MatchWindow()
{
    const int w = mGraphics.WindowWidth();
    const int h = mGraphics.WindowHeight();
    if (mImage && cairo_image_surface_get_width(mImage) == w && cairo_image_surface_get_height(mImage) == h)
        return;
    if (mImage)
        cairo_surface_destroy(mImage);
    mImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1));
    mBackend.SetTarget(mImage);
    mWindow.SetImage(mImage);
    // A new surface starts out blank, so every control has to be drawn again.
    mGraphics.SetAllControlsDirty();
}

void EditorImage::Redraw()
{
    // Must come before the dirty check, because a new surface marks all controls dirty.
    MatchWindow();
    IRECT area;
    if (!mGraphics.IsDirty(area))
        return;
    mGraphics.Draw(area);
    // The changed area in pixels, grown to whole pixels.
    const double k = mGraphics.GetDrawScale() * mGraphics.GetScreenScale();
    // With k = 1.5, an area from 10.3 to 20.3 spans 15.45 to 30.45 and is presented as pixels 15
    // to 31.
    const int x0 = std::max(0, static_cast<int>(std::floor(area.L * k)));
    const int y0 = std::max(0, static_cast<int>(std::floor(area.T * k)));
    const int x1 = std::min(Width(), static_cast<int>(std::ceil(area.R * k)));
    const int y1 = std::min(Height(), static_cast<int>(std::ceil(area.B * k)));
    mWindow.Present(x0, y0, x1 - x0, y1 - y0);
}

int EditorImage::Width() const
{
    return mImage ? cairo_image_surface_get_width(mImage) : 0;
}

int EditorImage::Height() const
{
    return mImage ? cairo_image_surface_get_height(mImage) : 0;
}

std::uint32_t EditorImage::Pixel(int x, int y) const
{
    if (!mImage || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(mImage);
    const unsigned char* data = cairo_image_surface_get_data(mImage);
    const int stride = cairo_image_surface_get_stride(mImage);
    // The stride counts bytes, so the row offset is applied before the cast to 32-bit pixels.
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
}

bool EditorImage::WritePng(const std::string& path) const
{
    return mImage && cairo_surface_write_to_png(mImage, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace dyx
