#include "bindings/lv2/MeterMiniature.h"

#include "ui/resources/EmbeddedFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

// Both libraries are compiled into this file alone (static functions), so they never meet the
// editor's own copy of the image decoder in a program that links both.
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <stb/stb_image.h>
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace dyx
{

namespace
{

// The panel's meter face in its own units (the editor's images are drawn at twice this), and the
// needle's geometry on it, as the artwork draws them: the needle turns about a pivot below the
// window, 45 degrees either side of straight up, from the edge of its housing to its tip.
constexpr int kFaceUnitsW = 205;
constexpr int kFaceUnitsH = 125;
constexpr double kPivotX = 100.5;
constexpr double kPivotY = 138.;
constexpr double kNeedleFrom = 25.;
constexpr double kNeedleTo = 101.;
constexpr double kHalfSweep = 0.78539816339744831; // 45 degrees
constexpr double kNeedleBaseHalfWidth = 0.75;
constexpr double kNeedleTipHalfWidth = 0.28;

// Below this the scale's figures run together and the needle is a smudge.
constexpr int kMinFaceWidth = 40;
constexpr int kMinTextHeight = 11;
constexpr int kMaxTextHeight = 24;

constexpr std::uint32_t kStripColour = 0xFF202020;   // behind the face, around the figure
constexpr std::uint32_t kNeedleColour = 0xFF0D0D0D;  // the panel's needle
constexpr std::uint32_t kLitTextColour = 0xFFF3E7C2; // the backlit face's paper
constexpr std::uint32_t kDimTextColour = 0xFF7A7A7A;

constexpr char32_t kMinus = U'\u2212';
constexpr std::u32string_view kGlyphSet = U"0123456789.\u2212dBOF ";

int TextHeightFor(int size)
{
    return std::clamp(static_cast<int>(std::lround(size * 0.16)), kMinTextHeight, kMaxTextHeight);
}

// Room for the widest figure ("−60.0 dB") at a text height.
int TextWidthFor(int textHeight)
{
    return static_cast<int>(std::lround(textHeight * 4.2));
}

int FaceHeightFor(int faceWidth)
{
    return static_cast<int>(std::lround(faceWidth * static_cast<double>(kFaceUnitsH) / kFaceUnitsW));
}

std::uint32_t Channel(std::uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFFu;
}

// Opaque `over` laid on an opaque pixel with coverage 0..1.
std::uint32_t Blend(std::uint32_t under, std::uint32_t over, float coverage)
{
    if (coverage <= 0.f)
        return under;
    if (coverage >= 1.f)
        return over;
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const float value = static_cast<float>(Channel(under, shift)) * (1.f - coverage) +
                            static_cast<float>(Channel(over, shift)) * coverage;
        out |= static_cast<std::uint32_t>(value + 0.5f) << shift;
    }
    return out;
}

// How each output pixel of a line of `to` pixels covers a line of `from` source pixels (box filter).
struct Tap
{
    int source;
    float weight;
};
std::vector<std::vector<Tap>> BoxTaps(int from, int to)
{
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o)
    {
        const double begin = o * step;
        const double end = (o + 1) * step;
        for (int s = static_cast<int>(begin); s < from && s < end; ++s)
        {
            const double overlap = std::min(end, s + 1.) - std::max(begin, static_cast<double>(s));
            if (overlap > 0.)
                taps[static_cast<std::size_t>(o)].push_back({s, static_cast<float>(overlap / step)});
        }
    }
    return taps;
}

} // namespace

std::uint32_t MeterMiniature::Picture::Packed() const
{
    return static_cast<std::uint32_t>(needleFrame) | (static_cast<std::uint32_t>(reductionTenths) << 8) |
           (powerOn ? 1u << 20 : 0u);
}

MeterMiniature::Picture MeterMiniature::PictureOf(double needleReading, double reductionDb, bool powerOn)
{
    Picture picture;
    // The panel's needle: frame trunc(60 v + 0.5) of its filmstrip for the reading clamped to 0..1.
    const double v = needleReading > 0. ? std::min(needleReading, 1.) : 0.;
    picture.needleFrame = static_cast<int>(60. * v + 0.5);
    const double tenths = reductionDb < 0. ? std::round(-reductionDb * 10.) : 0.;
    picture.reductionTenths = static_cast<int>(std::min(tenths, static_cast<double>(kMaxReductionTenths)));
    picture.powerOn = powerOn;
    return picture;
}

MeterMiniature::MeterMiniature() = default;
MeterMiniature::~MeterMiniature() = default;

bool MeterMiniature::Draw(int maxWidth, int maxHeight, const Picture& picture)
{
    if (maxWidth != mAskedWidth || maxHeight != mAskedHeight)
        mReady = Prepare(maxWidth, maxHeight);
    if (!mReady)
        return false;
    const std::vector<std::uint32_t>& base = picture.powerOn ? mLitBase : mDimBase;
    std::memcpy(mPixels.data(), base.data(), base.size() * sizeof(std::uint32_t));
    DrawNeedle(picture.needleFrame);
    DrawFigure(picture);
    return true;
}

bool MeterMiniature::Prepare(int maxWidth, int maxHeight)
{
    mAskedWidth = maxWidth;
    mAskedHeight = maxHeight;
    return Layout(std::min(maxWidth, kMaxSide), std::min(maxHeight, kMaxSide)) && ScaleFaces() &&
           RasteriseGlyphs();
}

bool MeterMiniature::Layout(int width, int height)
{
    // Stacked: the widest face that leaves a row for the figure below it.
    int stackedFace = 0;
    for (int w = width; w >= kMinFaceWidth; --w)
    {
        if (FaceHeightFor(w) + TextHeightFor(w) <= height)
        {
            stackedFace = w;
            break;
        }
    }
    // Side by side, for strips wider than tall: the face at full height, the figure beside it.
    const int sideText = TextHeightFor(height);
    int sideFace = std::min(width - TextWidthFor(sideText),
                            static_cast<int>(height * static_cast<double>(kFaceUnitsW) / kFaceUnitsH));
    while (sideFace >= kMinFaceWidth && FaceHeightFor(sideFace) > height)
        --sideFace;
    if (sideFace < kMinFaceWidth || sideText > height)
        sideFace = 0;
    if (stackedFace == 0 && sideFace == 0)
        return false;

    mWidth = width;
    if (sideFace > stackedFace)
    {
        mFaceW = sideFace;
        mFaceH = FaceHeightFor(sideFace);
        mHeight = mFaceH;
        mTextH = std::min(sideText, mHeight);
        const int textRoom = width - mFaceW;
        mTextW = std::min(textRoom, TextWidthFor(mTextH));
        // The face and the figure together, centred in the strip.
        mFaceX = (width - mFaceW - mTextW) / 2;
        mFaceY = 0;
        mTextX = mFaceX + mFaceW;
        mTextY = (mHeight - mTextH) / 2;
    }
    else
    {
        mFaceW = stackedFace;
        mFaceH = FaceHeightFor(stackedFace);
        mTextH = TextHeightFor(stackedFace);
        mHeight = mFaceH + mTextH;
        mFaceX = (width - mFaceW) / 2;
        mFaceY = 0;
        mTextX = 0;
        mTextY = mFaceH;
        mTextW = width;
    }
    mPixels.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), kStripColour);
    return true;
}

bool MeterMiniature::ScaleFaces()
{
    // The face strip: two frames one above the other, unlit then backlit, at twice the panel's units.
    int sourceW = 0;
    int sourceH = 0;
    int channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(embedded::VM_2X_PNG, static_cast<int>(embedded::VM_2X_PNG_size),
                                          &sourceW, &sourceH, &channels, 4);
    if (!rgba)
        return false;
    const int frameH = sourceH / 2;
    const std::vector<std::vector<Tap>> across = BoxTaps(sourceW, mFaceW);
    const std::vector<std::vector<Tap>> down = BoxTaps(frameH, mFaceH);

    for (int frame = 0; frame < 2; ++frame)
    {
        std::vector<std::uint32_t>& base = frame == 1 ? mLitBase : mDimBase;
        base.assign(mPixels.size(), kStripColour);
        // Premultiplied, so that the face's transparent rounded corners average without a fringe.
        std::vector<float> rows(static_cast<std::size_t>(frameH) * static_cast<std::size_t>(mFaceW) * 4, 0.f);
        for (int y = 0; y < frameH; ++y)
        {
            const stbi_uc* line = rgba + (static_cast<std::size_t>(frame * frameH + y) * sourceW) * 4;
            for (int x = 0; x < mFaceW; ++x)
            {
                float* out = &rows[(static_cast<std::size_t>(y) * mFaceW + x) * 4];
                for (const Tap& tap : across[static_cast<std::size_t>(x)])
                {
                    const stbi_uc* p = line + static_cast<std::size_t>(tap.source) * 4;
                    const float alpha = p[3] / 255.f;
                    out[0] += tap.weight * p[0] * alpha;
                    out[1] += tap.weight * p[1] * alpha;
                    out[2] += tap.weight * p[2] * alpha;
                    out[3] += tap.weight * alpha;
                }
            }
        }
        const float strip[3] = {static_cast<float>(Channel(kStripColour, 16)),
                                static_cast<float>(Channel(kStripColour, 8)),
                                static_cast<float>(Channel(kStripColour, 0))};
        for (int y = 0; y < mFaceH; ++y)
        {
            for (int x = 0; x < mFaceW; ++x)
            {
                float sum[4] = {};
                for (const Tap& tap : down[static_cast<std::size_t>(y)])
                {
                    const float* in = &rows[(static_cast<std::size_t>(tap.source) * mFaceW + x) * 4];
                    for (int k = 0; k < 4; ++k)
                        sum[k] += tap.weight * in[k];
                }
                std::uint32_t pixel = 0xFF000000u;
                for (int k = 0; k < 3; ++k)
                {
                    const float value = std::clamp(sum[k] + strip[k] * (1.f - sum[3]), 0.f, 255.f);
                    pixel |= static_cast<std::uint32_t>(value + 0.5f) << (16 - 8 * k);
                }
                base[static_cast<std::size_t>(mFaceY + y) * mWidth + static_cast<std::size_t>(mFaceX + x)] =
                    pixel;
            }
        }
    }
    stbi_image_free(rgba);
    return true;
}

bool MeterMiniature::RasteriseGlyphs()
{
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, embedded::ROBOTO_REGULAR_TTF,
                        stbtt_GetFontOffsetForIndex(embedded::ROBOTO_REGULAR_TTF, 0)))
        return false;
    // Digits fill most of the row: the font's digits stand about 0.71 of its size.
    const float pixelSize = mTextH * 0.82f;
    const float scale = stbtt_ScaleForMappingEmToPixels(&font, pixelSize);
    mBaseline = (static_cast<float>(mTextH) + 0.71f * pixelSize) / 2.f;
    mGlyphs.clear();
    for (const char32_t codepoint : kGlyphSet)
    {
        Glyph glyph;
        glyph.codepoint = static_cast<int>(codepoint);
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&font, glyph.codepoint, &advance, &bearing);
        glyph.advance = advance * scale;
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&font, 0, scale, glyph.codepoint, &glyph.width,
                                                         &glyph.height, &glyph.xOffset, &glyph.yOffset);
        if (bitmap)
        {
            glyph.alpha.assign(bitmap, bitmap + static_cast<std::size_t>(glyph.width) * glyph.height);
            stbtt_FreeBitmap(bitmap, nullptr);
        }
        else
        {
            glyph.width = 0;
            glyph.height = 0;
        }
        mGlyphs.push_back(std::move(glyph));
    }
    return true;
}

const MeterMiniature::Glyph* MeterMiniature::FindGlyph(int codepoint) const
{
    for (const Glyph& glyph : mGlyphs)
    {
        if (glyph.codepoint == codepoint)
            return &glyph;
    }
    return nullptr;
}

void MeterMiniature::DrawNeedle(int frame)
{
    const double sx = static_cast<double>(mFaceW) / kFaceUnitsW;
    const double sy = static_cast<double>(mFaceH) / kFaceUnitsH;
    const double angle = -kHalfSweep + 2. * kHalfSweep * frame / (kNeedleFrames - 1);
    const double dx = std::sin(angle);
    const double dy = -std::cos(angle);
    // In pixels: the segment from the housing to the tip.
    const double x0 = mFaceX + (kPivotX + kNeedleFrom * dx) * sx;
    const double y0 = mFaceY + (kPivotY + kNeedleFrom * dy) * sy;
    const double x1 = mFaceX + (kPivotX + kNeedleTo * dx) * sx;
    const double y1 = mFaceY + (kPivotY + kNeedleTo * dy) * sy;
    // At strip sizes the panel's blade is thinner than a pixel; it stays at least one pixel wide.
    const double baseHalf = std::max(0.6, kNeedleBaseHalfWidth * sx);
    const double tipHalf = std::max(0.45, kNeedleTipHalfWidth * sx);

    const double ex = x1 - x0;
    const double ey = y1 - y0;
    const double length2 = ex * ex + ey * ey;
    const int left = std::max(mFaceX, static_cast<int>(std::floor(std::min(x0, x1) - baseHalf - 1.)));
    const int right =
        std::min(mFaceX + mFaceW - 1, static_cast<int>(std::ceil(std::max(x0, x1) + baseHalf + 1.)));
    const int top = std::max(mFaceY, static_cast<int>(std::floor(std::min(y0, y1) - baseHalf - 1.)));
    const int bottom =
        std::min(mFaceY + mFaceH - 1, static_cast<int>(std::ceil(std::max(y0, y1) + baseHalf + 1.)));
    for (int y = top; y <= bottom; ++y)
    {
        std::uint32_t* row = mPixels.data() + static_cast<std::size_t>(y) * mWidth;
        for (int x = left; x <= right; ++x)
        {
            // Coverage from the pixel centre's distance to the tapered blade.
            const double px = x + 0.5 - x0;
            const double py = y + 0.5 - y0;
            const double t = std::clamp((px * ex + py * ey) / length2, 0., 1.);
            const double distance = std::hypot(px - t * ex, py - t * ey);
            const double half = baseHalf + (tipHalf - baseHalf) * t;
            const float coverage = static_cast<float>(std::clamp(half + 0.5 - distance, 0., 1.));
            row[x] = Blend(row[x], kNeedleColour, coverage);
        }
    }
}

void MeterMiniature::DrawFigure(const Picture& picture)
{
    // The figure as text: "−6.2 dB", "0.0 dB", or "OFF" while switched off.
    char32_t text[16] = {};
    int n = 0;
    if (!picture.powerOn)
    {
        for (const char32_t c : std::u32string_view(U"OFF"))
            text[n++] = c;
    }
    else
    {
        const int tenths = picture.reductionTenths;
        if (tenths > 0)
            text[n++] = kMinus;
        const int whole = tenths / 10;
        if (whole >= 100)
            text[n++] = static_cast<char32_t>(U'0' + whole / 100);
        if (whole >= 10)
            text[n++] = static_cast<char32_t>(U'0' + whole / 10 % 10);
        text[n++] = static_cast<char32_t>(U'0' + whole % 10);
        text[n++] = U'.';
        text[n++] = static_cast<char32_t>(U'0' + tenths % 10);
        for (const char32_t c : std::u32string_view(U" dB"))
            text[n++] = c;
    }

    float width = 0.f;
    for (int i = 0; i < n; ++i)
    {
        if (const Glyph* glyph = FindGlyph(static_cast<int>(text[i])))
            width += glyph->advance;
    }
    const std::uint32_t colour = picture.powerOn ? kLitTextColour : kDimTextColour;
    float pen = static_cast<float>(mTextX) + (static_cast<float>(mTextW) - width) / 2.f;
    const int baseline = mTextY + static_cast<int>(std::lround(mBaseline));
    for (int i = 0; i < n; ++i)
    {
        const Glyph* glyph = FindGlyph(static_cast<int>(text[i]));
        if (!glyph)
            continue;
        const int gx = static_cast<int>(std::lround(pen)) + glyph->xOffset;
        const int gy = baseline + glyph->yOffset;
        for (int y = 0; y < glyph->height; ++y)
        {
            const int py = gy + y;
            if (py < mTextY || py >= mTextY + mTextH)
                continue;
            std::uint32_t* row = mPixels.data() + static_cast<std::size_t>(py) * mWidth;
            for (int x = 0; x < glyph->width; ++x)
            {
                const int px = gx + x;
                if (px < mTextX || px >= mTextX + mTextW)
                    continue;
                const float coverage = glyph->alpha[static_cast<std::size_t>(y) * glyph->width + x] / 255.f;
                row[px] = Blend(row[px], colour, coverage);
            }
        }
        pen += glyph->advance;
    }
}

} // namespace dyx
