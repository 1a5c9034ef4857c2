/*
 * Checks how a graphics context turns an image or font name into something it can draw. A load
 * picks a target scale from the screen scale or an explicit argument, tries candidate names in
 * order, and decodes the match once; later loads share the decoded image through a cache whose
 * counters the tests read. Names without a match give an empty bitmap, which a control must
 * tolerate. The last two tests repeat image and font loading from several threads at once.
 */
#include "tests/support/EditorTestSupport.h"
#include "ui/graphics/CairoBackend.h"
#include "ui/graphics/IBitmapControl.h"
#include "ui/resources/ResourceLookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

// A graphics context with nothing attached, at a chosen screen scale.
class UiImageLoading : public ::testing::Test
{
protected:
    // The screen scale is set before any load, because it decides which candidates a load without
    // an explicit target tries.
    std::unique_ptr<IGraphics> Make(double screenScale)
    {
        auto g = std::make_unique<IGraphics>(delegate, 955, 258, 60, 1.f, std::make_unique<CairoBackend>());
        g->SetScreenScale(screenScale);
        return g;
    }

    // The delegate refers to this instance, so the order of the two members matters: the plugin is
    // built first and destroyed last.
    DYX plug;
    test::RecordingDelegate delegate{plug};
};

TEST_F(UiImageLoading, CandidatesFollowTheTargetScale)
{
    // The target is the screen scale rounded up, so 1.25 asks for 2 and 2.5 asks for 3. Each list
    // ends at the 2x name, the one that exists.
    const struct
    {
        double screenScale;
        std::vector<std::string> tried;
    } cases[] = {
        {1.0, {"BG.png", "BG@3x.png", "BG@2x.png"}},
        {1.25, {"BG@2x.png"}},
        {2.0, {"BG@2x.png"}},
        {2.5, {"BG@3x.png", "BG@2x.png"}},
    };
    for (const auto& c : cases)
    {
        auto g = Make(c.screenScale);
        const IBitmap bg = g->LoadBitmap("BG.png");
        EXPECT_EQ(g->LastLookupCandidates(), c.tried) << "screen scale " << c.screenScale;
        ASSERT_TRUE(bg.IsValid());
        // The scale is that of the image found, not the one aimed at. The logical width is 1911 /
        // 2 = 955.5, truncated to 955.
        EXPECT_EQ(bg.GetScale(), 2);
        EXPECT_EQ(bg.W(), 955);
        EXPECT_EQ(bg.H(), 258);
        // The handle keeps the name asked for, without the scale suffix, so that it can be looked
        // up again at another scale.
        EXPECT_EQ(bg.GetResourceName(), "BG.png");
    }
}

TEST_F(UiImageLoading, FiveLoadsDecodeOnceAtEveryScreenScale)
{
    for (double screenScale : {1.0, 1.25, 2.0, 2.5})
    {
        // A new context for each scale, with counters at zero: the first load decodes and the
        // other four are hits.
        auto g = Make(screenScale);
        std::vector<IBitmap> loads;
        for (int i = 0; i < 5; ++i)
            loads.push_back(g->LoadBitmap("SKNOB.png", 61));
        EXPECT_EQ(g->GetImageCacheStats().decodes, 1) << "screen scale " << screenScale;
        EXPECT_EQ(g->GetImageCacheStats().hits, 4);
        for (const IBitmap& b : loads)
            EXPECT_EQ(b.GetAPIBitmap(), loads.front().GetAPIBitmap());
    }
}

TEST_F(UiImageLoading, ExplicitTargetScalesAndCaseShareOneImage)
{
    auto g = Make(1.0);
    // The last argument overrides the screen scale. Targets 2 and 3 take different candidate lists
    // but end on the same image, so only one decode is counted.
    const IBitmap atTwo = g->LoadBitmap("VM.png", 2, false, 2);
    EXPECT_EQ(g->LastLookupCandidates(), (std::vector<std::string>{"VM@2x.png"}));
    const IBitmap atThree = g->LoadBitmap("VM.png", 2, false, 3);
    EXPECT_EQ(g->LastLookupCandidates(), (std::vector<std::string>{"VM@3x.png", "VM@2x.png"}));
    EXPECT_EQ(atTwo.GetAPIBitmap(), atThree.GetAPIBitmap());
    EXPECT_EQ(g->GetImageCacheStats().decodes, 1);
    // Matching ignores case: another spelling finds the same resource (cached under its own name).
    const IBitmap lower = g->LoadBitmap("vm.PNG", 2, false, 2);
    ASSERT_TRUE(lower.IsValid());
    EXPECT_EQ(lower.W(), atTwo.W());
}

TEST_F(UiImageLoading, HandlesCarryLogicalSizesOfTheirFrames)
{
    auto g = Make(1.0);
    const struct
    {
        const char* name;
        int frames;
        int fw;
        int fh;
    } cases[] = {
        {"BG.png", 1, 955, 258},     {"BKNOB.png", 61, 113, 113}, {"MKNOB.png", 61, 66, 66},
        {"SKNOB.png", 61, 50, 50},   {"SWKNOB.png", 4, 50, 50},   {"SW.png", 2, 41, 41},
        {"INTSW.png", 2, 42, 42},    {"OVER.png", 2, 154, 17},    {"VM.png", 2, 205, 125},
        {"NEEDLE.png", 61, 151, 90},
    };
    for (const auto& c : cases)
    {
        // Sizes are per frame: the needle strip is 11041 pixels high, 5520 logical units, and 5520
        // / 61 gives 90.
        const IBitmap b = g->LoadBitmap(c.name, c.frames);
        ASSERT_TRUE(b.IsValid()) << c.name;
        EXPECT_EQ(b.N(), c.frames);
        EXPECT_FALSE(b.GetFramesAreHorizontal());
        EXPECT_EQ(b.FW(), c.fw) << c.name;
        EXPECT_EQ(b.FH(), c.fh) << c.name;
    }
}

TEST_F(UiImageLoading, UnknownNamesAndOtherExtensionsGiveTheEmptyBitmap)
{
    auto g = Make(1.0);
    // A resource "ROBOTO-REGULAR.TTF" exists, but only image extensions are looked for.
    for (const char* name : {"MISSING.png", "Roboto-Regular.ttf", "BG", "BG.", ""})
    {
        // Three frames are asked for, yet the empty bitmap reports none, so the caller's count is
        // not kept for a failed load.
        const IBitmap b = g->LoadBitmap(name, 3);
        EXPECT_FALSE(b.IsValid()) << name;
        EXPECT_EQ(b.W(), 0);
        EXPECT_EQ(b.H(), 0);
        EXPECT_EQ(b.N(), 0);
        EXPECT_EQ(b.GetResourceName(), "");
    }
    EXPECT_EQ(g->GetImageCacheStats().decodes, 0);
}

TEST_F(UiImageLoading, ControlWithTheEmptyBitmapIsEmptyAndCannotBeClicked)
{
    auto g = Make(1.0);
    IControl* background = g->AttachBackground("BG.png");
    IControl* broken = g->AttachControl(
        std::make_unique<IBitmapControl>(100.f, 100.f, g->LoadBitmap("MISSING.png", 2), kBypass));
    EXPECT_TRUE(broken->GetRECT().Empty());
    // An empty rectangle catches no clicks, so the background underneath is found and no parameter
    // event reaches the delegate.
    EXPECT_EQ(g->GetMouseControl(100.f, 100.f), background);
    test::Click(*g, 100.f, 100.f, test::LeftButton());
    EXPECT_TRUE(delegate.events.empty());
}

TEST_F(UiImageLoading, RescaleFetchesImagesAgainForTheNewScreenScale)
{
    test::PanelFixture panel(1.0);
    const int decodes = panel.graphics->GetImageCacheStats().decodes;
    // One decode for each distinct image, although several knobs share the same strip.
    EXPECT_EQ(decodes, 10);
    panel.graphics->SetScreenScale(2.5);
    // Every bitmap control asked again; the images are the ones already decoded.
    EXPECT_EQ(panel.graphics->GetImageCacheStats().decodes, decodes);
    // The needle was the last to ask, now with target 3, which shows that the rescale reached it.
    EXPECT_EQ(panel.graphics->LastLookupCandidates(),
              (std::vector<std::string>{"NEEDLE@3x.png", "NEEDLE@2x.png"}));
    for (int i = 0; i < test::kPanelCount; ++i)
        EXPECT_FALSE(panel.Control(i).GetRECT().Empty()) << i;
}

TEST_F(UiImageLoading, FontIsRegisteredFromTheEmbeddedBytes)
{
    auto g = Make(1.0);
    EXPECT_FALSE(g->GetBackend().HasFont("Roboto-Regular"));
    EXPECT_TRUE(g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
    EXPECT_TRUE(g->GetBackend().HasFont("Roboto-Regular"));
    float w = 0.f;
    float h = 0.f;
    // The limits are loose on purpose of tolerance: they catch missing or wildly wrong metrics
    // without depending on exact rounding.
    g->GetBackend().MeasureText(IText(), "0.50 ms", w, h);
    EXPECT_GT(w, 30.f);
    EXPECT_LT(w, 70.f);
    EXPECT_GT(h, 14.f);
    EXPECT_LT(h, 20.f);
    // A failed load must not leave the name registered.
    EXPECT_FALSE(g->LoadFont("Other", "Missing-Font.ttf"));
    EXPECT_FALSE(g->GetBackend().HasFont("Other"));
}

TEST_F(UiImageLoading, ThreadedLoadsFromManyThreadsShareOneDecodedImage)
{
    auto g = Make(2.0);
    std::vector<std::thread> threads;
    // The threads only count, and the checks run after they are joined.
    std::atomic<int> valid{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5; ++i)
                    valid += g->LoadBitmap("SWKNOB.png", 4).IsValid() ? 1 : 0;
            });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(valid.load(), 20);
    // Four threads with five loads each make 20: one decode and 19 hits. Threads arriving during
    // the first decode must therefore wait for it or share it, not start another.
    EXPECT_EQ(g->GetImageCacheStats().decodes, 1);
    EXPECT_EQ(g->GetImageCacheStats().hits, 19);
}

TEST_F(UiImageLoading, ThreadedFontLoadsFromManyEditorsAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> loaded{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5; ++i)
                {
                    // A new backend for every pass, so creating, loading and destroying overlap
                    // between threads, and whatever the backends share must stand that.
                    CairoBackend backend;
                    auto font = LocateFont("Roboto-Regular.ttf");
                    if (font && backend.LoadFont("Roboto-Regular", font->Bytes()))
                        ++loaded;
                }
            });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(loaded.load(), 20);
}

} // namespace
} // namespace dyx
