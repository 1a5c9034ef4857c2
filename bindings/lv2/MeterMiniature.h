#pragma once

#include <cstdint>
#include <vector>

namespace dyx
{

// A small picture of DYX's meter for a host's mixer strip: the panel's own VU face (backlit while
// the chain runs, unlit while it is switched off), the needle where the panel's needle stands, and
// the gain reduction as a figure in dB. Drawn by this class itself into 32-bit premultiplied ARGB
// pixels (native byte order, as Cairo's ARGB32), so that the plug-in module needs no graphics
// library: the face and the font are the editor's own resources, scaled once per size.
//
// Not thread-safe: one thread draws (a host's GUI thread). Drawing at a size used before allocates
// nothing; a new size allocates once.
class MeterMiniature
{
public:
    // What the picture shows, in the steps it can show: the needle's filmstrip frame (0..60, as the
    // panel picks it), the reduction in tenths of a dB (0..600) and the power switch. Two readings
    // with the same Picture draw the same pixels. Packs into one word, in which two compare at once.
    struct Picture
    {
        int needleFrame = 60;
        int reductionTenths = 0;
        bool powerOn = true;

        bool operator==(const Picture&) const = default;
        std::uint32_t Packed() const;
    };
    static constexpr int kNeedleFrames = 61;
    static constexpr int kMaxReductionTenths = 600;

    // needleReading: the needle's 0..1 reading (1: no reduction); reductionDb: the reduction the
    // figure shows (<= 0); powerOn: the chain is switched on.
    static Picture PictureOf(double needleReading, double reductionDb, bool powerOn);

    // The largest picture drawn; a host that offers more gets this much.
    static constexpr int kMaxSide = 512;

    MeterMiniature();
    ~MeterMiniature();
    MeterMiniature(const MeterMiniature&) = delete;
    MeterMiniature& operator=(const MeterMiniature&) = delete;

    // Draws the picture no larger than maxWidth x maxHeight; false (and nothing drawn) when that
    // is too small for a legible meter or the resources cannot be read.
    bool Draw(int maxWidth, int maxHeight, const Picture& picture);

    // The size asked for last (-1 before the first Draw).
    bool PreparedFor(int maxWidth, int maxHeight) const
    {
        return maxWidth == mAskedWidth && maxHeight == mAskedHeight;
    }

    // The last picture drawn: rows top to bottom, Stride() bytes apart.
    const std::uint32_t* Pixels() const { return mPixels.data(); }
    std::uint32_t* Pixels() { return mPixels.data(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Stride() const { return mWidth * 4; }

    // The face's rectangle in the picture, for tests that look at what is on it.
    int FaceX() const { return mFaceX; }
    int FaceY() const { return mFaceY; }
    int FaceWidth() const { return mFaceW; }
    int FaceHeight() const { return mFaceH; }

private:
    struct Glyph
    {
        int codepoint = 0;
        float advance = 0.f;
        int xOffset = 0;
        int yOffset = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> alpha;
    };

    bool Prepare(int maxWidth, int maxHeight);
    bool Layout(int width, int height);
    bool ScaleFaces();
    bool RasteriseGlyphs();
    void DrawNeedle(int frame);
    void DrawFigure(const Picture& picture);
    const Glyph* FindGlyph(int codepoint) const;

    int mAskedWidth = -1;
    int mAskedHeight = -1;
    bool mReady = false;
    int mWidth = 0;
    int mHeight = 0;
    int mFaceX = 0;
    int mFaceY = 0;
    int mFaceW = 0;
    int mFaceH = 0;
    int mTextX = 0; // the figure's box
    int mTextY = 0;
    int mTextW = 0;
    int mTextH = 0;
    float mBaseline = 0.f;               // within the figure's box
    std::vector<std::uint32_t> mLitBase; // the picture without needle and figure, face backlit
    std::vector<std::uint32_t> mDimBase; // the same, face unlit
    std::vector<std::uint32_t> mPixels;
    std::vector<Glyph> mGlyphs;
};

} // namespace dyx
