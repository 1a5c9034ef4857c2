// The editor as a host opens it through its view: the layout's controls, the window sizes at the
// screen and draw scales, the corner handle's limits, closing and reopening, the stored state's
// editor block, the meter face as a second power switch, and the host's highlight.
#include "bindings/aax/DYXEditorView.h"
#include "bindings/aax/HostSimulator.h"
#include "framework/aax/AAXResult.h"
#include "plugin/DYX.h"
#include "tests/support/ThreadCount.h"
#include "ui/graphics/IBKnobControl.h"
#include "ui/graphics/IBSwitchControl.h"
#include "ui/graphics/IBitmapControl.h"
#include "ui/graphics/ICornerResizerControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

using test::ThreadCount;

// Selects which dynamic_cast checks the layout test applies to a control. Needle needs a negative
// check as well as a positive one: it must be an IBitmapControl but not an IBSwitchControl, or
// clicks on it could switch something.
enum class Kind
{
    Knob,
    Switch,
    Needle,
};

// One expected control. The rectangle is in logical units at draw scale 1, and bubble says whether
// the control must carry an action function.
struct PanelRow
{
    Kind kind;
    float l, t, r, b;
    int paramIdx;
    bool bubble;
};

// The front panel, bottom to top (the background is control 0).
const PanelRow kPanel[] = {
    {Kind::Switch, 366, 26, 571, 151, kBypass, false},
    {Kind::Knob, 136, 40, 249, 153, kInput, true},
    {Kind::Knob, 690, 40, 803, 153, kOutput, true},
    {Kind::Knob, 603, 19, 669, 85, kAttack, true},
    {Kind::Knob, 823, 19, 889, 85, kRelease, true},
    {Kind::Knob, 45, 190, 95, 240, kHighpass, true},
    {Kind::Knob, 165, 190, 215, 240, kMidFreq, true},
    {Kind::Knob, 287, 190, 337, 240, kMidGain, true},
    {Kind::Knob, 408, 190, 458, 240, kHighFreq, true},
    {Kind::Knob, 757, 190, 807, 240, kMix, true},
    {Kind::Knob, 276, 27, 326, 77, kRatio, true},
    {Kind::Switch, 865, 112, 906, 153, kBypass, false},
    {Kind::Switch, 536, 192, 690, 209, kOversampling, true},
    {Kind::Switch, 60, 29, 102, 71, kInterstage, false},
    {Kind::Switch, 865, 192, 906, 233, kSidechain, false},
    {Kind::Needle, 391, 59, 542, 149, kMeter, false},
};
// These are indices for GetControl, not for kPanel. The background takes index 0, so each is one
// more than its row: the face is row 0, the second kBypass switch row 11 and the needle row 15.
// Moving a row in the table means changing them too.
constexpr int kMeterFace = 1;
constexpr int kPower = 12;
constexpr int kNeedle = 16;

// A host with DYX instantiated and its view opened off screen at a chosen screen scale.
class EditorViewTest : public ::testing::Test
{
protected:
    // Safe to call after a test's own Instantiate: it instantiates only when the host has no
    // channels yet. That lets a test set up state, such as a remembered draw scale, before the
    // view opens, and lets it reopen the same instance after CloseView. The editor is installed on
    // each call, so each opening can have its own screen scale.
    void Open(double screenScale = 1.)
    {
        InstallDYXEditor(screenScale);
        if (!host.Channels())
        {
            ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
        }
        ASSERT_EQ(host.OpenView(0), kAAXSuccess);
        // Fetched again on each opening, as the pointer is only used between OpenView and
        // CloseView. The cast also proves that the host got this editor's own view type.
        view = dynamic_cast<DYXEditorView*>(host.View());
        ASSERT_NE(view, nullptr);
    }
    IGraphics& G() { return view->Graphics(); }
    DYX& Plug() { return static_cast<DYX&>(host.Plugin()); }
    IEditorDelegate::EditorState Remembered() { return host.Plugin().GetRememberedEditorState(); }
    void Click(float x, float y)
    {
        G().OnMouseDown(x, y, {.L = true});
        G().OnMouseUp(x, y, {.L = true});
    }
    // Presses on the corner handle and drags to (x, y), in logical units at the current scale.
    void DragCorner(float x, float y)
    {
        // The handle's rectangle changes with the draw scale, so it is read afresh for each drag.
        // Pressing two units in from its lower right corner lands inside it at each size the tests
        // use.
        const IRECT handle = G().GetCornerResizer()->GetRECT();
        const float px = handle.R - 2.f;
        const float py = handle.B - 2.f;
        G().OnMouseDown(px, py, {.L = true});
        // A single move covers the whole distance, so the deltas are measured from the press
        // point.
        G().OnMouseDrag(x, y, x - px, y - py, {.L = true});
        G().OnMouseUp(x, y, {.L = true});
    }
    std::vector<std::uint8_t> Chunk()
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(host.GetChunk(bytes), kAAXSuccess);
        return bytes;
    }
    // Checks the first 12 bytes of a stored state: a 32-bit width at offset 0, a 32-bit height at
    // 4 and a float scale at 8. Width and height are the logical size, which stays 955 by 258
    // whatever the scale. The scale is compared exactly, so it must survive storing without
    // rounding.
    static void ExpectEditorBlock(const std::vector<std::uint8_t>& bytes, int w, int h, float scale)
    {
        ASSERT_GE(bytes.size(), 12u);
        std::int32_t width = 0, height = 0;
        float s = 0.f;
        std::memcpy(&width, bytes.data(), 4);
        std::memcpy(&height, bytes.data() + 4, 4);
        std::memcpy(&s, bytes.data() + 8, 4);
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        EXPECT_EQ(s, scale);
    }
    // The mean of red, green and blue over a logical rectangle, leaving out another.
    double MeanBrightness(const IRECT& area, const IRECT& leaveOut)
    {
        // Pixels per logical unit: the image is larger than the layout by both scales together.
        // The loops run over pixels, and each position is divided by k again to compare it with
        // the logical rectangle to leave out.
        const double k = G().GetDrawScale() * G().GetScreenScale();
        double sum = 0.;
        int n = 0;
        for (int y = static_cast<int>(area.T * k); y < static_cast<int>(area.B * k); ++y)
            for (int x = static_cast<int>(area.L * k); x < static_cast<int>(area.R * k); ++x)
            {
                if (leaveOut.Contains(static_cast<float>(x / k), static_cast<float>(y / k)))
                    continue;
                const std::uint32_t p = view->Pixel(x, y);
                // Red is in bits 16 to 23, then green, then blue; the top byte is not counted.
                sum += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
                ++n;
            }
        // Each pixel added three channels, hence 3 * n, which gives a mean from 0 to 255. An area
        // that is left out entirely gives 0 and not a division by zero.
        return n ? sum / (3. * n) : 0.;
    }

    HostSimulator host;
    DYXEditorView* view = nullptr;
};

TEST_F(EditorViewTest, EveryControlHasItsRectangleParameterKindAndAction)
{
    Open();
    // The background and the 16 rows of kPanel.
    ASSERT_EQ(G().NControls(), 17);
    const IControl* background = G().GetControl(0);
    EXPECT_EQ(background->GetRECT(), IRECT(0, 0, 955, 258));
    EXPECT_EQ(background->GetParamIdx(), kNoParameter);
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const PanelRow& row = kPanel[i];
        const IControl* control = G().GetControl(i + 1);
        EXPECT_EQ(control->GetRECT(), IRECT(row.l, row.t, row.r, row.b));
        EXPECT_EQ(control->GetParamIdx(), row.paramIdx);
        EXPECT_EQ(static_cast<bool>(control->GetActionFunction()), row.bubble);
        switch (row.kind)
        {
        case Kind::Knob:
            EXPECT_NE(dynamic_cast<const IBKnobControl*>(control), nullptr);
            break;
        case Kind::Switch:
            EXPECT_NE(dynamic_cast<const IBSwitchControl*>(control), nullptr);
            break;
        case Kind::Needle:
            EXPECT_NE(dynamic_cast<const IBitmapControl*>(control), nullptr);
            EXPECT_EQ(dynamic_cast<const IBSwitchControl*>(control), nullptr);
            break;
        }
    }
    // As first laid out the handle is 18 units square and one unit short of the corner. After a
    // resize it is placed flush with the corner and 20 pixels square, so the double-click test
    // expects a different rectangle at the same draw scale of 1.
    EXPECT_EQ(G().GetCornerResizer()->GetRECT(), IRECT(936, 239, 954, 257));
    EXPECT_TRUE(G().MouseOverEnabled());
    // The needle lies inside the meter face, and above it.
    const IRECT face = G().GetControl(kMeterFace)->GetRECT();
    const IRECT needle = G().GetControl(kNeedle)->GetRECT();
    EXPECT_TRUE(needle.L >= face.L && needle.T >= face.T && needle.R <= face.R && needle.B <= face.B);
    // Both points lie on the face, but (450, 100) is also within the needle, and the control added
    // later wins. (370, 30) is left of the needle and above it, so the face gets it.
    EXPECT_EQ(G().GetMouseControl(450, 100), G().GetControl(kNeedle));
    EXPECT_EQ(G().GetMouseControl(370, 30), G().GetControl(kMeterFace));
}

// One pair of scales with the image sizes expected just after opening and after the first tick.
// The two differ only when the screen scale has a fraction.
struct SizeCase
{
    double screenScale;
    float drawScale;
    int openWidth, openHeight;     // before the first tick: the whole-number screen scale
    int tickedWidth, tickedHeight; // after it
};

// Joins the fixture's helpers with GetParam, so one test body runs for each SizeCase.
class EditorWindowSize : public EditorViewTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(EditorWindowSize, FollowsThePhysicalSizeRuleAfterTheFirstTick)
{
    const SizeCase& c = GetParam();
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    // Must come before Open, because the view takes its draw scale from the remembered state when
    // it opens.
    host.Plugin().RememberEditorState({955, 258, c.drawScale});
    Open(c.screenScale);
    EXPECT_EQ(view->ImageWidth(), c.openWidth);
    EXPECT_EQ(view->ImageHeight(), c.openHeight);
    // The first tick brings in the exact screen scale. With 1.5 and draw scale 2 the image opens
    // at 1910 by 516 and grows to 1.5 times that, 2865 by 774.
    host.IdleView();
    EXPECT_EQ(G().GetScreenScale(), c.screenScale);
    EXPECT_EQ(view->ImageWidth(), c.tickedWidth);
    EXPECT_EQ(view->ImageHeight(), c.tickedHeight);
    EXPECT_EQ(host.ViewSize().width, c.tickedWidth);
    EXPECT_EQ(host.ViewSize().height, c.tickedHeight);
    // The host's window is asked to follow a new screen scale.
    if (c.openWidth != c.tickedWidth)
    {
        ASSERT_FALSE(host.ResizeRequests().empty());
        EXPECT_EQ(host.ResizeRequests().back().width, c.tickedWidth);
        EXPECT_EQ(host.ResizeRequests().back().height, c.tickedHeight);
    }
    else
    {
        // With a whole-number screen scale the size is right from the start, so the host must not
        // be bothered with a request.
        EXPECT_TRUE(host.ResizeRequests().empty());
    }
}

// The draw scale is applied and truncated first, then the screen scale. The last case shows that
// the order matters: trunc(955 x .5) is 477 and twice that is 954, while truncating once at the
// end would give 955.
INSTANTIATE_TEST_SUITE_P(
    Scales, EditorWindowSize,
    ::testing::Values(SizeCase{1., 1.f, 955, 258, 955, 258}, SizeCase{1.5, 2.f, 1910, 516, 2865, 774},
                      // trunc(1.25 x trunc(716.25)) = 895, trunc(1.25 x trunc(193.5)) = 241
                      SizeCase{1.25, .75f, 716, 193, 895, 241}, SizeCase{2., .5f, 954, 258, 954, 258}));

TEST_F(EditorViewTest, AFixedScreenScaleIsHeldToWhatDisplaysHave)
{
    struct Case
    {
        double screenScale;
        int width, height; // the image after the first tick
    };
    // The expected sizes hold the scale between 0.5 and 4: 955 x 4 = 3820 and trunc(955 x .5) =
    // 477. Values that are not finite are not limited but dropped, so infinity gives 955 and not
    // 3820.
    const Case cases[] = {
        {4., 3820, 1032},
        {16., 3820, 1032},
        {1e6, 3820, 1032},
        {1e300, 3820, 1032},
        {0.5, 477, 129},
        {0.1, 477, 129},
        {1e-300, 477, 129},
        {std::numeric_limits<double>::quiet_NaN(), 955, 258}, // not given: the window's own (1 here)
        {std::numeric_limits<double>::infinity(), 955, 258},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.screenScale);
        Open(c.screenScale);
        host.IdleView();
        EXPECT_EQ(view->ImageWidth(), c.width);
        EXPECT_EQ(view->ImageHeight(), c.height);
        EXPECT_EQ(host.ViewSize().width, c.width);
        // Closing lets the next case open a new view with its own screen scale; the instance is
        // kept throughout.
        host.CloseView();
    }
}

TEST_F(EditorViewTest, CornerDragStopsAtTwiceAndHalfTheSizeAndAsksTheHost)
{
    Open();
    DragCorner(5000.f, 5000.f);
    EXPECT_EQ(G().GetDrawScale(), 2.f);
    // Resizing changes the draw scale alone. The logical size stays put, so control rectangles and
    // mouse positions keep their meaning.
    EXPECT_EQ(G().Width(), 955);
    EXPECT_EQ(G().Height(), 258);
    ASSERT_FALSE(host.ResizeRequests().empty());
    EXPECT_EQ(host.ResizeRequests().back().width, 1910);
    EXPECT_EQ(host.ResizeRequests().back().height, 516);
    host.IdleView();
    EXPECT_EQ(view->ImageWidth(), 1910);
    // The handle sits in the new corner: 20 pixels are 10 units at draw scale 2.
    EXPECT_EQ(G().GetCornerResizer()->GetRECT(), IRECT(945, 248, 955, 258));

    // Both limits are reached in one drag from the largest size. The requested width is trunc(955
    // x .5) = 477, and 20 pixels of handle are now 40 units, hence the rectangle from 915 to 955.
    DragCorner(1.f, 1.f);
    EXPECT_EQ(G().GetDrawScale(), .5f);
    EXPECT_EQ(host.ResizeRequests().back().width, 477);
    EXPECT_EQ(host.ResizeRequests().back().height, 129);
    host.IdleView();
    EXPECT_EQ(host.ViewSize().width, 477);
    EXPECT_EQ(host.ViewSize().height, 129);
    EXPECT_EQ(G().GetCornerResizer()->GetRECT(), IRECT(915, 218, 955, 258));
}

TEST_F(EditorViewTest, DoubleClickOnTheHandleRestoresTheOriginalSize)
{
    Open();
    DragCorner(1200.f, 400.f);
    // Guards the test against passing for nothing: the drag must really have changed the scale
    // before the double click puts it back.
    ASSERT_NE(G().GetDrawScale(), 1.f);
    const IRECT handle = G().GetCornerResizer()->GetRECT();
    G().OnMouseDblClick(handle.R - 1.f, handle.B - 1.f, {.L = true});
    EXPECT_EQ(G().GetDrawScale(), 1.f);
    EXPECT_EQ(host.ResizeRequests().back().width, 955);
    EXPECT_EQ(host.ResizeRequests().back().height, 258);
    EXPECT_EQ(G().GetCornerResizer()->GetRECT(), IRECT(935, 238, 955, 258));
    // No mouse-up follows the double click here, so the handle must not hold on to the mouse.
    EXPECT_EQ(G().GetCapturedControl(), nullptr);
}

TEST_F(EditorViewTest, ClosingKeepsTheDrawScaleForTheNextOpeningAndTheStoredState)
{
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    // Never opened: the block is zero and the view opens at the editor's own size.
    ExpectEditorBlock(Chunk(), 0, 0, 0.f);
    EXPECT_EQ(host.ViewSize().width, 955);
    Open();
    DragCorner(955.f * 1.5f + 8.f, 258.f * 1.5f + 8.f);
    const float scale = G().GetDrawScale();
    // The drag aims at about 1.5, and the bounds only show that it stopped between the limits.
    // From here on the scale actually reached is compared exactly through closing, reopening and
    // storing.
    ASSERT_GT(scale, 1.4f);
    ASSERT_LT(scale, 1.6f);
    // While open the block holds the open editor's values.
    ExpectEditorBlock(Chunk(), 955, 258, scale);
    host.CloseView();
    EXPECT_EQ(Remembered().scale, scale);
    ExpectEditorBlock(Chunk(), 955, 258, scale);
    // Closed, the view size is the size it will open at.
    EXPECT_EQ(host.ViewSize().width, static_cast<int>(std::trunc(955 * static_cast<double>(scale))));

    Open();
    EXPECT_EQ(G().GetDrawScale(), scale);
    const std::vector<std::uint8_t> stored = Chunk();
    host.CloseView();

    // Another instance restores the state and opens at the same scale.
    HostSimulator other;
    // The second host installs no editor of its own; it uses the one Open installed.
    ASSERT_EQ(other.Instantiate(2, 44100.), kAAXSuccess);
    ASSERT_EQ(other.SetChunk(stored), kAAXSuccess);
    ASSERT_EQ(other.OpenView(0), kAAXSuccess);
    auto* otherView = dynamic_cast<DYXEditorView*>(other.View());
    ASSERT_NE(otherView, nullptr);
    EXPECT_EQ(otherView->Graphics().GetDrawScale(), scale);
    EXPECT_EQ(otherView->ImageWidth(), static_cast<int>(std::trunc(955 * static_cast<double>(scale))));
}

TEST_F(EditorViewTest, RestoreWhileOpenResizesAtOnceAndAZeroBlockLeavesTheSize)
{
    Open();
    // Starts from a valid state so that only the first 12 bytes are altered and the rest still
    // restores.
    std::vector<std::uint8_t> bytes = Chunk();
    const std::int32_t w = 955, h = 258;
    const float two = 2.f;
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    std::memcpy(bytes.data() + 8, &two, 4);
    ASSERT_EQ(host.SetChunk(bytes), kAAXSuccess);
    // Restored on the test's own thread, the scale and the host request change inside SetChunk,
    // with no tick between.
    EXPECT_EQ(G().GetDrawScale(), 2.f);
    EXPECT_EQ(host.ResizeRequests().back().width, 1910);
    host.IdleView();
    EXPECT_EQ(view->ImageWidth(), 1910);

    std::memset(bytes.data(), 0, 12);
    ASSERT_EQ(host.SetChunk(bytes), kAAXSuccess);
    EXPECT_EQ(G().GetDrawScale(), 2.f);
    // A damaged block is ignored as a whole: no side is limited apart from the other.
    const float huge = 1e9f;
    const std::int32_t wide = 100000;
    // Width and scale are far out of range while the height is valid, so taking over the height
    // alone, or limiting the others, would not count as ignoring the block.
    std::memcpy(bytes.data(), &wide, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    std::memcpy(bytes.data() + 8, &huge, 4);
    ASSERT_EQ(host.SetChunk(bytes), kAAXSuccess);
    EXPECT_EQ(G().GetDrawScale(), 2.f);
    EXPECT_EQ(G().Width(), 955);
    EXPECT_EQ(G().Height(), 258);
}

TEST_F(EditorViewTest, ThreadedRestoreFromAHostThreadWaitsForTheNextTick)
{
    Open();
    std::vector<std::uint8_t> bytes = Chunk();
    const std::int32_t w = 955, h = 258;
    const float half = .5f;
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    std::memcpy(bytes.data() + 8, &half, 4);
    std::thread restore([&] { EXPECT_EQ(host.SetChunk(bytes), kAAXSuccess); });
    // Joining first means the restore has fully returned, so an unchanged scale below shows a
    // deliberate wait and not a restore still under way.
    restore.join();
    // The editor's objects belong to the user-interface thread: nothing changed yet.
    EXPECT_EQ(G().GetDrawScale(), 1.f);
    host.IdleView();
    EXPECT_EQ(G().GetDrawScale(), .5f);
    EXPECT_EQ(view->ImageWidth(), 477);
}

TEST_F(EditorViewTest, MeterFaceTogglesBypassOutsideTheNeedleOnly)
{
    Open();
    const IParam& bypass = *Plug().GetParam(kBypass);
    // 1 means the compressor is running and 0 that it passes sound through.
    ASSERT_EQ(bypass.GetValue(), 1.);
    Click(450.f, 100.f); // inside the needle's rectangle
    EXPECT_EQ(bypass.GetValue(), 1.);
    Click(370.f, 30.f); // the face outside it
    EXPECT_EQ(bypass.GetValue(), 0.);
    EXPECT_EQ(Plug().CachedBypass(), 0);
    // The two switches share kBypass, so a click on either must show on the other as well as in
    // the parameter and the plugin's cached copy.
    EXPECT_EQ(G().GetControl(kPower)->GetValue(), 0.);
    Click(885.f, 130.f); // POWER
    EXPECT_EQ(bypass.GetValue(), 1.);
    EXPECT_EQ(G().GetControl(kMeterFace)->GetValue(), 1.);
}

TEST_F(EditorViewTest, MeterFaceIsDimInPassThroughAndBacklitWhenRunning)
{
    Open();
    const IRECT face = G().GetControl(kMeterFace)->GetRECT();
    // The needle's rectangle is left out of the mean so that the drawing of the needle cannot sway
    // the comparison.
    const IRECT needle = G().GetControl(kNeedle)->GetRECT();
    view->RedrawAll();
    const double lit = MeanBrightness(face, needle);
    Click(370.f, 30.f);
    view->Redraw();
    const double dim = MeanBrightness(face, needle);
    EXPECT_GT(lit, dim * 1.3);
    Click(370.f, 30.f);
    view->Redraw();
    // Exact equality is meant: switching back must restore the same pixels, with nothing left over
    // from the dim face.
    EXPECT_EQ(MeanBrightness(face, needle), lit);
}

TEST_F(EditorViewTest, HighlightReachesTheControlsOnlyWhileTheEditorIsOpen)
{
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    EXPECT_EQ(host.HighlightParameter("1", true, 0), kAAXErrorInvalidParameterID);
    Open();
    EXPECT_EQ(host.HighlightParameter("1", true, 0), kAAXSuccess);
    // The editor being open is not enough: the ID must also be one that can be highlighted.
    EXPECT_EQ(host.HighlightParameter("11", true, 0), kAAXErrorInvalidParameterID); // the meter slot
    EXPECT_EQ(host.HighlightParameter("MasterBypassID", true, 0), kAAXErrorInvalidParameterID);
    host.IdleView();
    // Control 2 is the Input knob, the second row of kPanel, which is what parameter ID "1" leads
    // to.
    EXPECT_TRUE(G().GetControl(2)->IsHighlighted());
    // The red dot, 5 units in from the Input knob's top right corner.
    const std::uint32_t dot = view->Pixel(249 - 5, 40 + 5);
    EXPECT_EQ((dot >> 16) & 0xff, 255u);
    EXPECT_EQ(dot & 0xffff, 0u);
    host.CloseView();
    EXPECT_EQ(host.HighlightParameter("1", true, 0), kAAXErrorInvalidParameterID);
}

TEST_F(EditorViewTest, ViewCannotOpenWithoutAnEditorOrABadParentWindow)
{
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    // The factory is shared by all hosts in the process, so clearing it here affects this host's
    // next opening.
    SetEditorFactory(nullptr);
    EXPECT_EQ(host.OpenView(0), kAAXErrorNotInitialised);
    EXPECT_EQ(host.View(), nullptr);
    // Put back before the next check, which expects the same error code; without an editor it
    // would pass for the wrong reason.
    InstallDYXEditor();
    // A parent window ID that names no window on any display there is: no editor, no crash.
    EXPECT_EQ(host.OpenView(0x7fffffff), kAAXErrorNotInitialised);
    EXPECT_EQ(host.ViewSize().width, 955);
}

TEST_F(EditorViewTest, HundredOpeningsLeaveNoThreadAndTheLastScale)
{
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    // Counted before the first opening, so a thread started by an editor and left running shows up
    // in the comparison at the end.
    const int threads = ThreadCount();
    InstallDYXEditor();
    float lastScale = 0.f;
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ(host.OpenView(0), kAAXSuccess);
        view = dynamic_cast<DYXEditorView*>(host.View());
        ASSERT_NE(view, nullptr);
        // Each opening starts where the last closed.
        if (i > 0)
        {
            EXPECT_EQ(G().GetDrawScale(), lastScale);
        }
        // Even rounds drag outwards and odd rounds inwards, so the scale keeps changing and an
        // opening that ignored the last one would be noticed.
        DragCorner(i % 2 ? 600.f : 1400.f, i % 2 ? 160.f : 380.f);
        host.IdleView();
        // Read while the view is still open, since G() goes through it; the next round and the
        // final check compare against this copy.
        lastScale = G().GetDrawScale();
        host.CloseView();
    }
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_EQ(Remembered().scale, lastScale);
    EXPECT_FALSE(host.Plugin().IsEditorOpen());
}

TEST_F(EditorViewTest, ThreadedRenderingGoesOnWhileTheEditorOpensTicksAndCloses)
{
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    InstallDYXEditor();
    // The only data the two threads share directly in this test besides the host; the sample
    // buffers belong to the audio thread.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            std::vector<float> l(256, .5f), r(256, -.5f), ol(256), orr(256);
            const float* in[] = {l.data(), r.data()};
            float* out[] = {ol.data(), orr.data()};
            while (!stop.load())
            {
                host.Render(in, out, 256);
                blocks.fetch_add(1);
            }
        });
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_EQ(host.OpenView(0), kAAXSuccess);
        view = dynamic_cast<DYXEditorView*>(host.View());
        // Clicks POWER, so the bypass parameter changes while blocks are being rendered.
        Click(885.f, 130.f);
        host.IdleView();
        host.CloseView();
    }
    // The openings may finish before the audio thread has done much. Waiting for 50 blocks makes
    // sure that it really ran, whatever the scheduling.
    while (blocks.load() < 50)
        std::this_thread::yield();
    // Must precede join, as the rendering loop ends only on this flag.
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), 50);
}

} // namespace
} // namespace dyx
