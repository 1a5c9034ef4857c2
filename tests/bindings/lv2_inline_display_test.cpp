// The inline display (the picture a host such as Ardour shows in its mixer strip), driven through
// lilv the way such a host drives it: the interface as extension data, render() at the sizes a
// strip asks for, queue_draw offered as a feature and counted, render() on another thread while
// run() goes on. The pictures are written as PNG files next to the test's temporary files.

#include "bindings/lv2/LV2InlineDisplay.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/TestSignals.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace dyx::test
{

namespace
{

constexpr int kRate = 48000;
constexpr int kBlock = 256;

// What the host's queue_draw saw.
struct DrawRequests
{
    std::atomic<int> count{0};
    static void Count(void* handle) { static_cast<DrawRequests*>(handle)->count.fetch_add(1); }
};

// A stereo instance with or without queue_draw, fed blocks of a tone or of silence.
class Strip
{
public:
    Strip(LV2TestHost& host, bool offerQueueDraw)
    {
        LV2TestInstance::Options options;
        options.sampleRate = kRate;
        if (offerQueueDraw)
            options.extraFeatures.push_back({kLV2InlineDisplayQueueDrawURI, &mQueueDraw});
        mInstance = std::make_unique<LV2TestInstance>(host, kLV2StereoURI, options);
        mTone = SineFloat(997., 0.9, kBlock * 64, kRate);
    }

    LV2TestInstance& Instance() { return *mInstance; }
    int Requests() const { return mRequests.count.load(); }

    const LV2InlineDisplayInterface* Interface() const
    {
        return static_cast<const LV2InlineDisplayInterface*>(
            lilv_instance_get_extension_data(mInstance->Raw(), kLV2InlineDisplayInterfaceURI));
    }
    const LV2InlineDisplayImageSurface* Render(std::uint32_t width, std::uint32_t height) const
    {
        return Interface()->render(lilv_instance_get_handle(mInstance->Raw()), width, height);
    }

    // `seconds` of the tone (loud: true) or of silence, in blocks.
    void Play(double seconds, bool loud)
    {
        const int blocks = static_cast<int>(seconds * kRate / kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            const float* tone = loud ? mTone.data() + (b % 64) * kBlock : mSilence.data();
            mIn[0] = tone;
            mIn[1] = tone;
            mInstance->Run(mIn, mOut, kBlock);
        }
    }

private:
    DrawRequests mRequests;
    LV2InlineDisplayQueueDraw mQueueDraw{&mRequests, DrawRequests::Count};
    std::unique_ptr<LV2TestInstance> mInstance;
    std::vector<float> mTone;
    std::vector<float> mSilence = std::vector<float>(kBlock, 0.f);
    std::vector<float> mOutL = std::vector<float>(kBlock);
    std::vector<float> mOutR = std::vector<float>(kBlock);
    // Kept, so that a block allocates nothing on the test's side either.
    std::vector<const float*> mIn = {mSilence.data(), mSilence.data(), mSilence.data()};
    std::vector<float*> mOut = {mOutL.data(), mOutR.data()};
};

// A copy of a rendered picture, rows packed.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool operator==(const Image&) const = default;
};

Image Copy(const LV2InlineDisplayImageSurface& surface)
{
    Image image{surface.width, surface.height, {}};
    for (int y = 0; y < surface.height; ++y)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface.data + y * surface.stride);
        image.pixels.insert(image.pixels.end(), row, row + surface.width);
    }
    return image;
}

void WritePng(const Image& image, const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "dyx-inline-display";
    std::filesystem::create_directories(folder);
    std::vector<std::uint32_t> pixels = image.pixels;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                            CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
    EXPECT_EQ(cairo_surface_write_to_png(surface, (folder / (name + ".png")).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

int Luminance(std::uint32_t pixel)
{
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
}

// Where the panel's needle stands for its filmstrip frame, in the picture: a point 70 % of the way
// along the blade, whose pixel the needle darkens. The face's geometry in the panel's units
// (205 x 125, pivot at 100.5, 138, the blade from 25 to 101 away from it).
struct Point
{
    int x;
    int y;
};
Point AlongNeedle(const Image& image, int frame, double radius)
{
    // The stacked layout at these sizes: the face spans the picture's width, from its top.
    const double scale = image.width / 205.;
    const double angle = (-45. + 90. * frame / 60.) * M_PI / 180.;
    return {static_cast<int>(std::floor((100.5 + radius * std::sin(angle)) * scale)),
            static_cast<int>(std::floor((138. - radius * std::cos(angle)) * scale))};
}

bool NeedleAt(const Image& image, int frame)
{
    const Point p = AlongNeedle(image, frame, 80.);
    // The darkest pixel near the point: the needle is at least a pixel wide there.
    int darkest = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, Luminance(image.At(p.x + dx, p.y + dy)));
    return darkest < 60;
}

class LV2InlineDisplay : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog(); }
    LV2TestHost host;
};

} // namespace

TEST_F(LV2InlineDisplay, RendersWithinEverySizeAStripAsksFor)
{
    Strip strip(host, true);
    ASSERT_TRUE(strip.Instance().Valid());
    ASSERT_NE(strip.Interface(), nullptr);
    ASSERT_NE(strip.Interface()->render, nullptr);
    strip.Play(0.5, true);

    struct Size
    {
        std::uint32_t width, height;
    };
    // Ardour's strips from narrow to wide, with its usual height limit and with more room.
    for (const Size size : {Size{80, 80}, Size{100, 80}, Size{120, 80}, Size{150, 80}, Size{200, 80},
                            Size{80, 200}, Size{200, 200}, Size{200, 50}, Size{2000, 4000}})
    {
        const LV2InlineDisplayImageSurface* surface = strip.Render(size.width, size.height);
        ASSERT_NE(surface, nullptr) << size.width << " x " << size.height;
        EXPECT_GT(surface->width, 0);
        EXPECT_GT(surface->height, 0);
        EXPECT_LE(surface->width, static_cast<int>(size.width));
        EXPECT_LE(surface->height, static_cast<int>(size.height));
        EXPECT_GE(surface->stride, surface->width * 4);
        // Cairo's ARGB32 needs rows on 4-byte boundaries.
        EXPECT_EQ(surface->stride % 4, 0);
        // Every pixel opaque: the host lays the picture on its own background.
        const Image image = Copy(*surface);
        for (const std::uint32_t pixel : image.pixels)
            ASSERT_EQ(pixel >> 24, 0xFFu);
        WritePng(image, "size-" + std::to_string(size.width) + "x" + std::to_string(size.height));
    }
    // Too small for a legible meter: no picture, and nothing breaks.
    for (const Size size : {Size{0, 0}, Size{0, 80}, Size{80, 0}, Size{20, 10}, Size{39, 200}})
        EXPECT_EQ(strip.Render(size.width, size.height), nullptr) << size.width << " x " << size.height;
    // A legible size after those still works.
    EXPECT_NE(strip.Render(120, 80), nullptr);
}

TEST_F(LV2InlineDisplay, ThePictureShowsTheNeedleAndTheReductionAndDimsWhenSwitchedOff)
{
    Strip strip(host, true);
    ASSERT_TRUE(strip.Instance().Valid());
    // At rest (no reduction for a while) the needle stands at the right end, as on the panel.
    strip.Play(1.5, false);
    const Image rest = Copy(*strip.Render(160, 160));
    EXPECT_TRUE(NeedleAt(rest, 60));
    EXPECT_FALSE(NeedleAt(rest, 30));

    // Heavy compression moves the needle left, to where the panel's needle stands for the reading.
    strip.Instance().Set("input", 40.f);
    strip.Instance().Set("ratio", 3.f);
    strip.Play(1.5, true);
    const float reading = strip.Instance().Get("meter");
    ASSERT_LT(reading, 0.5f);
    const int frame = static_cast<int>(60. * reading + 0.5);
    const Image working = Copy(*strip.Render(160, 160));
    EXPECT_TRUE(NeedleAt(working, frame)) << "frame " << frame;
    EXPECT_FALSE(NeedleAt(working, 60));
    // The figure's row differs as the reduction does (the face's part aside).
    EXPECT_NE(rest, working);

    // Switched off: the face unlit (darker), the needle at the far left as the panel shows it.
    strip.Instance().Set("bypass", 0.f);
    strip.Play(0.5, true);
    const Image off = Copy(*strip.Render(160, 160));
    EXPECT_TRUE(NeedleAt(off, 0));
    const Point paper{off.width / 8, off.width * 40 / 205}; // on the face, clear of scale and needle
    EXPECT_LT(Luminance(off.At(paper.x, paper.y)) + 40, Luminance(rest.At(paper.x, paper.y)));

    WritePng(rest, "rest");
    WritePng(working, "compressing");
    WritePng(off, "switched-off");
    WritePng(Copy(*strip.Render(200, 80)), "compressing-200x80");
    strip.Instance().Set("bypass", 1.f);
    strip.Play(0.5, true);
    WritePng(Copy(*strip.Render(80, 80)), "compressing-80x80");
    WritePng(Copy(*strip.Render(120, 80)), "compressing-120x80");
}

TEST_F(LV2InlineDisplay, RunAsksForARedrawWhileTheReadingMovesAndNeverInSteadySilence)
{
    Strip strip(host, true);
    ASSERT_TRUE(strip.Instance().Valid());
    strip.Instance().Set("input", 30.f);
    // The needle swings in: redraws, but no more than about 30 a second.
    strip.Play(2., true);
    const int whileMoving = strip.Requests();
    EXPECT_GT(whileMoving, 5);
    EXPECT_LE(whileMoving, 2 * 30 + 1);

    // The needle falls back and comes to rest; then nothing moves and nothing is asked for.
    strip.Play(3., false);
    const int settled = strip.Requests();
    EXPECT_GT(settled, whileMoving);
    strip.Play(5., false);
    EXPECT_EQ(strip.Requests(), settled);

    // Switching off changes the picture: one more request, then quiet again.
    strip.Instance().Set("bypass", 0.f);
    strip.Play(1., false);
    EXPECT_GT(strip.Requests(), settled);
    const int switchedOff = strip.Requests();
    strip.Play(2., false);
    EXPECT_EQ(strip.Requests(), switchedOff);
}

TEST_F(LV2InlineDisplay, AnInstanceWithoutQueueDrawRendersToo)
{
    Strip strip(host, false);
    ASSERT_TRUE(strip.Instance().Valid());
    strip.Play(1., false);
    const LV2InlineDisplayImageSurface* first = strip.Render(120, 80);
    ASSERT_NE(first, nullptr);
    const Image rest = Copy(*first);
    strip.Instance().Set("input", 40.f);
    strip.Play(1., true);
    const Image working = Copy(*strip.Render(120, 80));
    EXPECT_NE(rest, working);
    EXPECT_EQ(strip.Requests(), 0);
}

TEST_F(LV2InlineDisplay, NeitherRunNorARenderAtAKnownSizeAllocates)
{
    Strip strip(host, true);
    ASSERT_TRUE(strip.Instance().Valid());
    strip.Instance().Set("input", 30.f);
    strip.Play(0.2, true);
    ASSERT_NE(strip.Render(150, 80), nullptr);
    ASSERT_NE(strip.Render(80, 200), nullptr);
    AllocationCounter counter;
    for (int round = 0; round < 4; ++round)
    {
        strip.Play(0.5, round % 2 == 0);
        EXPECT_NE(strip.Render(150, 80), nullptr);
        EXPECT_NE(strip.Render(80, 200), nullptr);
    }
    EXPECT_GT(strip.Requests(), 0);
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(LV2InlineDisplayThreaded, RenderRunsBesideRunOnAnotherThread)
{
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
    LV2TestHost host;
    Strip strip(host, true);
    ASSERT_TRUE(strip.Instance().Valid());
    strip.Instance().Set("input", 30.f);
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            for (int round = 0; round < 6; ++round)
                strip.Play(0.25, round % 2 == 0);
            done = true;
        });
    int renders = 0;
    int wrong = 0;
    while (!done || renders == 0)
    {
        // Sizes change now and then, as a strip is resized.
        const std::uint32_t width = renders % 50 < 25 ? 120 : 90;
        const LV2InlineDisplayImageSurface* surface = strip.Render(width, 80);
        if (!surface || surface->width > static_cast<int>(width) || surface->height > 80)
            ++wrong;
        ++renders;
    }
    audio.join();
    EXPECT_GT(renders, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(strip.Requests(), 0);
}

} // namespace dyx::test
