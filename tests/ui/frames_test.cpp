#include "tests/support/EditorTestSupport.h"
#include "ui/graphics/IBKnobControl.h"
#include "ui/graphics/IBitmapBase.h"

#include <gtest/gtest.h>

#include <string>

namespace dyx
{
namespace
{

using test::PanelFixture;

struct FrameCase
{
    int frames;
    double value;
    int frame;
};

TEST(UiFrameSelection, ValueSelectsNearestFrame)
{
    const FrameCase cases[] = {
        // 61-frame knobs and the needle: trunc(60 v + 0.5) + 1.
        {61, 0.0, 1},
        {61, 0.49, 30},
        {61, 29.5 / 60. - 1e-9, 30},
        {61, 29.5 / 60., 31},
        {61, 0.5, 31},
        {61, 1.0, 61},
        // The Ratio selector changes at 1/6, 1/2 and 5/6.
        {4, 0.0, 1},
        {4, 1. / 6. - 1e-9, 1},
        {4, 1. / 6., 2},
        {4, 1. / 3., 2},
        {4, 0.5 - 1e-9, 2},
        {4, 0.5, 3},
        {4, 2. / 3., 3},
        {4, 5. / 6. - 1e-9, 3},
        {4, 5. / 6. + 1e-9, 4},
        {4, 1.0, 4},
        // Two-frame switches and the meter face.
        {2, 0.0, 1},
        {2, 0.4999, 1},
        {2, 0.5, 2},
        {2, 1.0, 2},
        // Values beyond the strip show its ends; a single frame is always frame 1.
        {61, 1.2, 61},
        {61, -0.3, 1},
        {1, 0.7, 1},
        {0, 0.7, 1},
    };
    for (const FrameCase& c : cases)
        EXPECT_EQ(FrameForValue(c.value, c.frames), c.frame) << c.frames << " frames, v = " << c.value;
}

// Counts the strip frame's opaque pixels that the drawn panel does not show unchanged. At draw scale
// 2 and screen scale 1, one logical unit is one pixel of the 2x images, so the frame must be copied
// exactly.
// Pixels inside `skip` (logical units) are not compared.
int OpaqueMismatches(const PanelFixture& panel, const IControl& control, cairo_surface_t* strip, int frames,
                     int frame, const IRECT& skip = IRECT())
{
    // A frame starts at (frame - 1) x logical strip height / frames whole logical units.
    const int frameTop = 2 * ((frame - 1) * (cairo_image_surface_get_height(strip) / 2) / frames);
    const int width = static_cast<int>(control.GetRECT().W()) * 2;
    const int height = static_cast<int>(control.GetRECT().H()) * 2;
    const int left = static_cast<int>(control.GetRECT().L) * 2;
    const int top = static_cast<int>(control.GetRECT().T) * 2;
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            if (skip.Contains(0.5f * (left + x), 0.5f * (top + y)))
                continue;
            const std::uint32_t expected = test::SurfacePixel(strip, x, frameTop + y);
            if ((expected >> 24) == 0xff && panel.Pixel(left + x, top + y) != expected)
                ++mismatches;
        }
    }
    return mismatches;
}

struct DrawnFrameCase
{
    int panelIndex;
    const char* storedName;
    int frames;
    double value;
};

TEST(UiFrameSelection, PanelShowsTheFrameItsValueSelects)
{
    PanelFixture panel(1., 2.f);
    const DrawnFrameCase cases[] = {
        {test::kPanelInput, "\"BKNOB@2X.PNG\"", 61, 0.49},
        {test::kPanelOutput, "\"BKNOB@2X.PNG\"", 61, 0.5},
        {test::kPanelAttack, "\"MKNOB@2X.PNG\"", 61, 1.0},
        {test::kPanelMix, "\"SKNOB@2X.PNG\"", 61, 0.0},
        {test::kPanelHighpass, "\"SKNOB@2X.PNG\"", 61, 0.25},
        {test::kPanelRatio, "\"SWKNOB@2X.PNG\"", 4, 1. / 6.},
        {test::kPanelRatio, "\"SWKNOB@2X.PNG\"", 4, 0.5},
        {test::kPanelMeterFace, "\"VM@2X.PNG\"", 2, 0.},
        {test::kPanelMeterFace, "\"VM@2X.PNG\"", 2, 1.},
        {test::kPanelOversampling, "\"OVER@2X.PNG\"", 2, 1.},
        {test::kPanelInterstage, "\"INTSW@2X.PNG\"", 2, 1.},
    };
    for (const DrawnFrameCase& c : cases)
    {
        cairo_surface_t* strip = test::LoadEmbeddedPng(c.storedName);
        ASSERT_NE(strip, nullptr) << c.storedName;
        IControl& control = panel.Control(c.panelIndex);
        // The needle lies over part of the meter face; keep it out of the way at the far left.
        panel.graphics->SetParamFromDelegate(kMeter, 0.);
        control.SetValueFromDelegate(c.value);
        panel.DrawAll();
        const int frame = FrameForValue(c.value, c.frames);
        SCOPED_TRACE(std::string(c.storedName) + " frame " + std::to_string(frame));
        // The needle lies over part of the meter face: compare the face around it.
        const IRECT skip =
            c.panelIndex == test::kPanelMeterFace ? panel.Control(test::kPanelNeedle).GetRECT() : IRECT();
        EXPECT_EQ(OpaqueMismatches(panel, control, strip, c.frames, frame, skip), 0);
        // The comparison tells frames apart: the neighbouring frame does not match.
        const int other = frame < c.frames ? frame + 1 : frame - 1;
        EXPECT_GT(OpaqueMismatches(panel, control, strip, c.frames, other, skip), 0);
        cairo_surface_destroy(strip);
    }
}

TEST(UiFrameSelection, NeedleFollowsTheMeterReadingAtItsEnds)
{
    PanelFixture panel(1., 2.f);
    cairo_surface_t* strip = test::LoadEmbeddedPng("\"NEEDLE@2X.PNG\"");
    ASSERT_NE(strip, nullptr);
    IControl& needle = panel.Control(test::kPanelNeedle);

    const struct
    {
        double reading;
        int frame;
    } cases[] = {{1.2, 61}, {0.0, 1}, {0.5, 31}};
    for (const auto& c : cases)
    {
        panel.graphics->SetParamFromDelegate(kMeter, c.reading);
        panel.DrawAll();
        SCOPED_TRACE("reading " + std::to_string(c.reading));
        EXPECT_EQ(OpaqueMismatches(panel, needle, strip, 61, c.frame), 0);
        EXPECT_GT(OpaqueMismatches(panel, needle, strip, 61, c.frame == 1 ? 11 : c.frame - 10), 0);
    }
    cairo_surface_destroy(strip);
}

} // namespace
} // namespace dyx
