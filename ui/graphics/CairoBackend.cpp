/*
 * Implements the drawing back end on Cairo, with FreeType supplying the fonts. Images and fonts
 * are converted once into Cairo objects, and frames then draw from those. BeginFrame makes a
 * context on the target surface, clipped and scaled to logical units; the drawing methods use it,
 * and do nothing when there is none, until EndFrame destroys it. Text measuring works outside a
 * frame, on a small surface of its own. The font map and the current context belong to the back
 * end, while the target surface stays the caller's.
 */
#include "ui/graphics/CairoBackend.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace dyx
{

namespace
{

// FreeType's library objects are not safe to create from several threads at once, and every
// editor of the process may load its font at the same time.
std::mutex& FontLoadingMutex()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // all editors share the same mutex.
    static std::mutex mutex;
    return mutex;
}

class CairoImage final : public BackendImage
{
public:
    // Takes over the caller's reference to the surface, which the destructor gives back; copying
    // is deleted because two owners would release it twice.
    explicit CairoImage(cairo_surface_t* surface) : mSurface(surface) {}
    ~CairoImage() override { cairo_surface_destroy(mSurface); }
    CairoImage(const CairoImage&) = delete;
    CairoImage& operator=(const CairoImage&) = delete;

    cairo_surface_t* Surface() const { return mSurface; }

private:
    cairo_surface_t* mSurface;
};

// One loaded font: its own FreeType library and face over a private copy of the bytes, released
// together when Cairo lets go of the font face.
struct FreeTypeFont
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<unsigned char> bytes;

    ~FreeTypeFont()
    {
        // The face goes before the library it came from. The bytes are a member and so are freed
        // after this body, when the face no longer reads them.
        std::lock_guard<std::mutex> lock(FontLoadingMutex());
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Cairo identifies user data by the key's address, so its contents do not matter.
const cairo_user_data_key_t kFreeTypeFontKey{};

void DestroyFreeTypeFont(void* font)
{
    delete static_cast<FreeTypeFont*>(font);
}

cairo_operator_t OperatorFor(const IBlend& blend)
{
    // Clobber replaces what is underneath, alpha included; a method without its own case is drawn
    // over it.
    switch (blend.mMethod)
    {
    case EBlend::Clobber:
        return CAIRO_OPERATOR_SOURCE;
    case EBlend::Add:
        return CAIRO_OPERATOR_ADD;
    case EBlend::Default:
    default:
        return CAIRO_OPERATOR_OVER;
    }
}

std::uint8_t Premultiply(std::uint8_t c, std::uint8_t a)
{
    // Adding 127 rounds to the nearest value: 100 at alpha 130 gives 13127 / 255 = 51, where plain
    // division would give 50. The result is at most the alpha, as premultiplied colour requires.
    return static_cast<std::uint8_t>((c * a + 127) / 255);
}

} // namespace

cairo_surface_t* CairoSurfaceOf(const APIBitmap& bitmap)
{
    // A bitmap that holds no image also ends up as nullptr, since the cast passes a null pointer
    // through; DrawBitmap then draws nothing.
    const auto* image = dynamic_cast<const CairoImage*>(bitmap.GetImage());
    return image ? image->Surface() : nullptr;
}

CairoBackend::~CairoBackend()
{
    // A context is still here when a frame was begun but not ended.
    if (mCr)
        cairo_destroy(mCr);
    for (auto& [id, face] : mFonts)
        cairo_font_face_destroy(face);
    if (mMeasureSurface)
        cairo_surface_destroy(mMeasureSurface);
}

std::unique_ptr<BackendImage> CairoBackend::CreateImage(const DecodedImage& image)
{
    // The pixel data must be exactly four bytes per pixel, so 10 by 20 needs 800; the copy loop
    // below relies on it. Widening before the multiplication keeps large sizes from overflowing
    // int.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    // Cairo reports failure through the surface's status, not a null pointer, and the failed
    // surface is still released.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y)
    {
        const std::uint8_t* in = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
        // Output rows are stepped by Cairo's stride in bytes, which may be larger than four times
        // the width.
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x, in += 4)
        {
            const std::uint8_t a = in[3];
            // Cairo wants one native word per pixel, alpha on top and colours premultiplied: red
            // 100 at alpha 130 becomes 0x82330000.
            out[x] = (static_cast<std::uint32_t>(a) << 24) |
                     (static_cast<std::uint32_t>(Premultiply(in[0], a)) << 16) |
                     (static_cast<std::uint32_t>(Premultiply(in[1], a)) << 8) | Premultiply(in[2], a);
        }
    }
    // The pixels were written behind Cairo's back, so it has to be told before it uses the
    // surface.
    cairo_surface_mark_dirty(surface);
    return std::make_unique<CairoImage>(surface);
}

bool CairoBackend::LoadFont(const std::string& id, std::span<const unsigned char> bytes)
{
    if (bytes.empty())
        return false;
    // Declared outside the locked block: on an early return the lock is released first, and the
    // font's destructor can then take the same mutex without deadlock.
    auto font = std::make_unique<FreeTypeFont>();
    {
        std::lock_guard<std::mutex> lock(FontLoadingMutex());
        // FreeType reads from this memory for as long as the face lives and makes no copy, so the
        // bytes must stay put while the caller's may go.
        font->bytes.assign(bytes.begin(), bytes.end());
        if (FT_Init_FreeType(&font->library) != 0)
            return false;
        if (FT_New_Memory_Face(font->library, font->bytes.data(), static_cast<FT_Long>(font->bytes.size()), 0,
                               &font->face) != 0)
            return false;
        if (!FT_IS_SCALABLE(font->face))
            return false;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(font->face, 0);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
    {
        cairo_font_face_destroy(face);
        return false;
    }
    // Ties the FreeType objects to the Cairo face, so that they are freed when its last reference
    // goes. If this fails, the unique_ptr still owns them and frees them after the face is
    // destroyed.
    if (cairo_font_face_set_user_data(face, &kFreeTypeFontKey, font.get(), DestroyFreeTypeFont) !=
        CAIRO_STATUS_SUCCESS)
    {
        cairo_font_face_destroy(face);
        return false;
    }
    font.release(); // the face owns it now
    // Loading under an id already in use replaces the font; the old face is released first so that
    // its reference is not lost.
    if (auto old = mFonts.find(id); old != mFonts.end())
        cairo_font_face_destroy(old->second);
    mFonts[id] = face;
    return true;
}

bool CairoBackend::BeginFrame(float scale, const IRECT& clip)
{
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones.
    if (!mTarget || cairo_surface_status(mTarget) != CAIRO_STATUS_SUCCESS || !(scale > 0.f))
        return false;
    if (mCr)
        cairo_destroy(mCr);
    mCr = cairo_create(mTarget);
    // The clip is widened to whole pixels so that a partial redraw leaves no half-covered seams.
    const double l = std::floor(clip.L * scale);
    const double t = std::floor(clip.T * scale);
    const double r = std::ceil(clip.R * scale);
    const double b = std::ceil(clip.B * scale);
    // The clip is set in pixels, before the scaling below. At scale 1.5, a clip from 10.5 to 20.5
    // becomes pixels 15 to 31.
    cairo_rectangle(mCr, l, t, r - l, b - t);
    cairo_clip(mCr);
    cairo_scale(mCr, scale, scale);
    return true;
}

void CairoBackend::EndFrame()
{
    if (!mCr)
        return;
    cairo_destroy(mCr);
    // A null context turns later path, bitmap and text calls into no-ops until the next
    // BeginFrame.
    mCr = nullptr;
    cairo_surface_flush(mTarget);
}

void CairoBackend::DrawBitmap(const APIBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                              const IBlend& blend)
{
    cairo_surface_t* surface = CairoSurfaceOf(bitmap);
    if (!mCr || !surface || dest.Empty())
        return;
    // At least 1, because the drawing below divides by it.
    const int s = std::max(bitmap.GetScale(), 1);
    // The part of the strip that holds the frame, in the image's pixels: a sub-surface, so that the
    // filter never reaches into the neighbouring frame.
    const double px = std::clamp(srcX * s, 0, bitmap.GetWidth());
    const double py = std::clamp(srcY * s, 0, bitmap.GetHeight());
    // Sizes are cut to what is left of the image. With a scale 2 image 800 pixels high, a 40 unit
    // high destination and srcY 120, py is 240 and ph 80. A source position past the end leaves
    // nothing, and the call returns.
    const double pw = std::min<double>(dest.W() * s, bitmap.GetWidth() - px);
    const double ph = std::min<double>(dest.H() * s, bitmap.GetHeight() - py);
    if (!(pw > 0.) || !(ph > 0.))
        return;
    cairo_surface_t* frame = cairo_surface_create_for_rectangle(surface, px, py, pw, ph);

    cairo_save(mCr);
    cairo_rectangle(mCr, dest.L, dest.T, dest.W(), dest.H());
    cairo_clip(mCr);
    cairo_translate(mCr, dest.L, dest.T);
    // Undoes the image's own scale, so that 80 pixels of a scale 2 image fill 40 logical units.
    cairo_scale(mCr, 1. / s, 1. / s);
    cairo_set_source_surface(mCr, frame, 0., 0.);
    // Filter and extend belong to the pattern that setting the source has just created, so they
    // are set afresh on each call. Padding repeats the edge pixels, which keeps the filter from
    // fading the borders into transparency.
    cairo_pattern_t* pattern = cairo_get_source(mCr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_operator(mCr, OperatorFor(blend));
    cairo_paint_with_alpha(mCr, std::clamp(static_cast<double>(blend.mWeight), 0., 1.));
    cairo_restore(mCr);
    cairo_surface_destroy(frame);
}

void CairoBackend::PathMoveTo(float x, float y)
{
    if (mCr)
        cairo_move_to(mCr, x, y);
}

void CairoBackend::PathLineTo(float x, float y)
{
    if (mCr)
        cairo_line_to(mCr, x, y);
}

void CairoBackend::PathArc(float cx, float cy, float radius, float a1, float a2)
{
    // The angles reach Cairo unconverted and so are in radians, unlike the text angle, which
    // DrawText converts from degrees.
    if (mCr)
        cairo_arc(mCr, cx, cy, radius, a1, a2);
}

void CairoBackend::PathClose()
{
    if (mCr)
        cairo_close_path(mCr);
}

void CairoBackend::SetSource(const IColor& color, const IBlend& blend)
{
    // The weight scales the colour's alpha: alpha 128 at weight 0.5 gives about 0.25. The context
    // is not checked here, so callers must have done so.
    const double weight = std::clamp(static_cast<double>(blend.mWeight), 0., 1.);
    cairo_set_source_rgba(mCr, color.R / 255., color.G / 255., color.B / 255., color.A / 255. * weight);
    cairo_set_operator(mCr, OperatorFor(blend));
}

void CairoBackend::PathFill(const IColor& color, const IBlend& blend)
{
    if (!mCr)
        return;
    SetSource(color, blend);
    // Filling also clears the path, so the next shape starts empty; the same holds for the stroke
    // below.
    cairo_fill(mCr);
}

void CairoBackend::PathStroke(const IColor& color, float thickness, const IBlend& blend)
{
    if (!mCr)
        return;
    SetSource(color, blend);
    cairo_set_line_width(mCr, thickness);
    cairo_stroke(mCr);
}

bool CairoBackend::SelectFont(cairo_t* cr, const IText& style) const
{
    // An unknown font leaves the context untouched, and both callers then skip their text work.
    const auto font = mFonts.find(style.mFont);
    if (font == mFonts.end())
        return false;
    cairo_set_font_face(cr, font->second);
    cairo_set_font_size(cr, style.mSize);
    // Outlines unhinted and metrics unrounded: the text keeps its shape and width at every scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    return true;
}

void CairoBackend::DrawText(const IText& style, std::string_view text, const IRECT& bounds,
                            const IBlend& blend)
{
    if (!mCr || text.empty())
        return;
    cairo_save(mCr);
    if (!SelectFont(mCr, style))
    {
        cairo_restore(mCr);
        return;
    }
    // Cairo needs a terminated string, which a string_view does not promise.
    const std::string utf8(text);
    cairo_text_extents_t te;
    cairo_font_extents_t fe;
    cairo_text_extents(mCr, utf8.c_str(), &te);
    cairo_font_extents(mCr, &fe);

    // Starts as left-aligned. In bounds from 0 to 100, text with an advance of 30 starts at 35
    // when centred and at 70 when aligned far.
    double x = bounds.L;
    if (style.mAlign == EAlign::Center)
        x = bounds.MW() - 0.5 * te.x_advance;
    else if (style.mAlign == EAlign::Far)
        x = bounds.R - te.x_advance;
    // Cairo places text by its baseline. With ascent 12, descent 4 and bounds from 0 to 40, the
    // baseline is at 12 for top, 24 for middle and 36 for bottom.
    double y = bounds.T + fe.ascent;
    if (style.mVAlign == EVAlign::Middle)
        y = bounds.MH() + 0.5 * (fe.ascent - fe.descent);
    else if (style.mVAlign == EVAlign::Bottom)
        y = bounds.B - fe.descent;

    SetSource(style.mFGColor, blend);
    cairo_move_to(mCr, x, y);
    // Rotating after the move keeps the current point where it is, so the text turns about the
    // start of its baseline.
    if (style.mAngle != 0.f)
        cairo_rotate(mCr, style.mAngle * 3.14159265358979 / 180.);
    cairo_show_text(mCr, utf8.c_str());
    cairo_restore(mCr);
}

void CairoBackend::MeasureText(const IText& style, std::string_view text, float& width, float& height)
{
    // Zero stays the answer when the font was not loaded.
    width = 0.f;
    height = 0.f;
    if (!mMeasureSurface)
        mMeasureSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    // This context is unscaled, so the results are in logical units. Nothing is drawn, so one
    // pixel is enough, and the surface is kept for later calls.
    cairo_t* cr = cairo_create(mMeasureSurface);
    if (SelectFont(cr, style))
    {
        const std::string utf8(text);
        cairo_text_extents_t te;
        cairo_font_extents_t fe;
        cairo_text_extents(cr, utf8.c_str(), &te);
        cairo_font_extents(cr, &fe);
        width = static_cast<float>(te.x_advance);
        height = static_cast<float>(fe.ascent + fe.descent);
    }
    cairo_destroy(cr);
}

} // namespace dyx
