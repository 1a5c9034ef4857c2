/*
 * Runs the editor against a Cairo image in memory. The constructor creates the context, lays out
 * the panel, loads the parameter values and then makes the image. Both drawing calls first match
 * the image to the context's window size, so a resize takes effect at the next draw.
 */
#include "ui/OffscreenEditor.h"

#include "plugin/DYX.h"
#include "ui/CairoBackend.h"
#include "ui/LayoutEditor.h"

#include <cairo.h>

namespace dyx
{

OffscreenEditor::OffscreenEditor(DYX& plug, double screenScale) : mDelegate(plug)
{
    auto backend = std::make_unique<CairoBackend>();
    // The raw pointer is taken before ownership moves to the graphics context; MatchImageToWindow
    // needs it to set the target.
    mBackend = backend.get();
    mGraphics = MakeEditorGraphics(mDelegate, std::move(backend));
    mGraphics->SetScreenScale(screenScale);
    LayoutEditor(mGraphics.get());
    // The controls must already be attached to receive these values.
    mDelegate.OnUIOpen(*mGraphics);
    MatchImageToWindow();
}

OffscreenEditor::~OffscreenEditor()
{
    // The graphics context and its back end go before the image they drew on.
    mGraphics.reset();
    if (mImage)
        cairo_surface_destroy(mImage);
}

void OffscreenEditor::MatchImageToWindow()
{
    const int w = mGraphics->WindowWidth();
    const int h = mGraphics->WindowHeight();
    if (mImage && cairo_image_surface_get_width(mImage) == w && cairo_image_surface_get_height(mImage) == h)
        return;
    if (mImage)
        cairo_surface_destroy(mImage);
    mImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    mBackend->SetTarget(mImage);
    // The new image starts blank, so a partial redraw would leave holes.
    mGraphics->SetAllControlsDirty();
}

void OffscreenEditor::Draw()
{
    MatchImageToWindow();
    IRECT area;
    if (mGraphics->IsDirty(area))
        mGraphics->Draw(area);
}

void OffscreenEditor::DrawAll()
{
    MatchImageToWindow();
    mGraphics->SetAllControlsDirty();
    mGraphics->Draw(mGraphics->GetBounds());
}

int OffscreenEditor::PixelWidth() const
{
    return cairo_image_surface_get_width(mImage);
}

int OffscreenEditor::PixelHeight() const
{
    return cairo_image_surface_get_height(mImage);
}

std::uint32_t OffscreenEditor::Pixel(int x, int y) const
{
    // Coordinates outside the image read as 0, the same as a fully transparent pixel.
    if (x < 0 || y < 0 || x >= PixelWidth() || y >= PixelHeight())
        return 0;
    const unsigned char* data = cairo_image_surface_get_data(mImage);
    const int stride = cairo_image_surface_get_stride(mImage);
    // Cairo's stride counts bytes, so the row offset is applied before the cast to 32-bit words.
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
}

bool OffscreenEditor::WritePng(const std::string& path) const
{
    return cairo_surface_write_to_png(mImage, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

} // namespace dyx
