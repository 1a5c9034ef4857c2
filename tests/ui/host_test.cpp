/*
 * Opens an editor on a plugin instance inside a simulated host and checks traffic both ways. Mouse
 * input on the panel must arrive as host gestures and plugin values. Host changes travel the other
 * way: they wait in a hand-off object, and the controls move when the display tick applies it, so
 * the tests wait for the hand-off where a value passes through the queue and then tick by hand.
 * The last two tests exercise the hand-off on its own, for allocations and for concurrent writers.
 */
#include "bindings/aax/HostSimulator.h"
#include "plugin/DYX.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EditorTestSupport.h"
#include "tests/support/Polling.h"
#include "ui/OffscreenEditor.h"
#include "ui/graphics/IBitmapBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

using namespace std::chrono_literals;
using Gesture = HostSimulator::Gesture;
using GestureKind = HostSimulator::Gesture::Kind;

// Upper bound for polling: a queue that never drains makes a test fail instead of hanging.
constexpr auto kPatience = 5s;

// The editor of an instance in the host simulator, as a host shows it.
class UiHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion returns from SetUp at once, so the editor is not built on an instance
        // that did not start.
        ASSERT_EQ(host.Instantiate(2, 48000.), kAAXSuccess);
        editor = std::make_unique<OffscreenEditor>(Plug());
    }
    // Closes the editor while the host and its plugin still exist. A test may have reset it
    // already; a second reset does nothing.
    void TearDown() override { editor.reset(); }

    // The cast is unchecked and relies on the simulator running a DYX.
    DYX& Plug() { return static_cast<DYX&>(host.Plugin()); }
    IGraphics& G() { return editor->Graphics(); }
    IControl& Control(int panelIndex) { return *G().GetControl(panelIndex); }

    // Waits until the framework has handed every host change to the editor's hand-off: the queue is
    // empty, and attaching the same hand-off again waits for a drain still in progress.
    bool WaitForHandOff()
    {
        if (!test::PollUntil([&] { return host.Plugin().PendingEditorChanges() == 0; }, kPatience, 1ms))
            return false;
        host.Plugin().AttachEditorControls(&editor->Delegate().HandOff());
        return true;
    }

    void Render(int blocks)
    {
        // Feeds silence in blocks of 512 frames. Both channels share one buffer, and the output is
        // thrown away. Twenty blocks are 10240 frames, about 0.21 s at 48 kHz.
        std::vector<float> in(512, 0.f), out(512, 0.f);
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out.data(), out.data()};
        for (int i = 0; i < blocks; ++i)
            host.Render(inputs, outputs, 512);
    }

    // Declared before the editor, so it is destroyed after it: the editor is built on the plugin
    // this host owns.
    HostSimulator host;
    std::unique_ptr<OffscreenEditor> editor;
};

TEST_F(UiHost, OpeningShowsEveryParameterAsItStands)
{
    EXPECT_EQ(Control(test::kPanelMeterFace).GetValue(), 1.); // Bypass defaults to 1: the chain runs
    EXPECT_EQ(Control(test::kPanelPower).GetValue(), 1.);
    EXPECT_EQ(Control(test::kPanelMix).GetValue(), 1.);
    EXPECT_DOUBLE_EQ(Control(test::kPanelOutput).GetValue(), 0.5);
    EXPECT_EQ(Control(test::kPanelOversampling).GetValue(), 0.);
    EXPECT_EQ(editor->PixelWidth(), 955);
    EXPECT_EQ(editor->PixelHeight(), 258);
}

TEST_F(UiHost, KnobDragReachesTheHostAsTouchValueRelease)
{
    // An upward drag of 113 units moves the knob by a quarter of its range, from 0 to 0.25. With a
    // range of 60 dB that is 15 dB in the plugin.
    test::DragVertically(G(), Control(test::kPanelInput), -113.f, test::LeftButton());
    const std::vector<Gesture> expected = {
        {GestureKind::kTouch, "1", 0.},
        {GestureKind::kSetValue, "1", 0.25},
        {GestureKind::kRelease, "1", 0.},
    };
    EXPECT_EQ(host.Gestures(), expected);
    EXPECT_EQ(Plug().GetParam(kInput)->GetValue(), 15.);
    EXPECT_EQ(Plug().CachedInputDb(), 15.);
    double n = 0.;
    ASSERT_EQ(host.GetParameterNormalised("1", n), kAAXSuccess);
    EXPECT_EQ(n, 0.25);
}

TEST_F(UiHost, SwitchPressReachesTheHostAndThePlugin)
{
    // The click flips the parameter from 1 to 0. The meter face shows the same parameter, so it
    // must follow although it was not clicked.
    IControl& power = Control(test::kPanelPower);
    test::Click(G(), power.GetRECT().MW(), power.GetRECT().MH(), test::LeftButton());
    const std::vector<Gesture> expected = {
        {GestureKind::kTouch, "12", 0.},
        {GestureKind::kSetValue, "12", 0.},
        {GestureKind::kRelease, "12", 0.},
    };
    EXPECT_EQ(host.Gestures(), expected);
    EXPECT_EQ(Plug().CachedBypass(), 0);
    EXPECT_EQ(Control(test::kPanelMeterFace).GetValue(), 0.);
}

TEST_F(UiHost, WheelSendsAValueWithoutTouch)
{
    // One notch lands on the second of the four positions, 1/3, which the plugin reads as a ratio
    // of 4. No touch or release surrounds the value.
    IControl& ratio = Control(test::kPanelRatio);
    G().OnMouseWheel(ratio.GetRECT().MW(), ratio.GetRECT().MH(), IMouseMod(), 1);
    const std::vector<Gesture> expected = {{GestureKind::kSetValue, "5", 1. / 3.}};
    EXPECT_EQ(host.Gestures(), expected);
    EXPECT_EQ(Plug().CachedRatio(), 4.);
}

TEST_F(UiHost, ThreadedHostValueIsIgnoredWhileTheKnobIsHeld)
{
    IControl& input = Control(test::kPanelInput);
    const float x = input.GetRECT().MW();
    const float y = input.GetRECT().MH();
    // Press and release happen at the same point, so the knob itself sends no new value and any
    // change would come from the host.
    G().OnMouseDown(x, y, test::LeftButton());
    ASSERT_EQ(host.SetParameterNormalised("1", 0.8), kAAXSuccess);
    ASSERT_TRUE(WaitForHandOff());
    G().OnDisplayTick();
    EXPECT_EQ(input.GetValue(), 0.);
    // Releasing must not bring the ignored 0.8 back: it was dropped, not postponed. A value sent
    // after the release is shown again.
    G().OnMouseUp(x, y, test::LeftButton());
    G().OnDisplayTick();
    EXPECT_EQ(input.GetValue(), 0.);

    ASSERT_EQ(host.SetParameterNormalised("1", 0.6), kAAXSuccess);
    ASSERT_TRUE(WaitForHandOff());
    EXPECT_EQ(input.GetValue(), 0.); // nothing touches a control outside the display tick
    G().OnDisplayTick();
    EXPECT_DOUBLE_EQ(input.GetValue(), 0.6);
}

TEST_F(UiHost, ThreadedHostHighlightReachesBothControlsOfTheParameter)
{
    // No wait is needed here, unlike for values: the highlight must already be in the hand-off
    // when the call returns, and the next tick shows it.
    ASSERT_EQ(host.HighlightParameter("12", true, 1), kAAXSuccess);
    EXPECT_FALSE(Control(test::kPanelPower).IsHighlighted());
    G().OnDisplayTick();
    for (int index : {int(test::kPanelMeterFace), int(test::kPanelPower)})
    {
        EXPECT_TRUE(Control(index).IsHighlighted());
        EXPECT_EQ(Control(index).GetHighlightColor(), COLOR_BLUE);
    }
    ASSERT_EQ(host.HighlightParameter("12", false, 1), kAAXSuccess);
    G().OnDisplayTick();
    EXPECT_FALSE(Control(test::kPanelPower).IsHighlighted());

    // With the editor closed there is nothing to highlight, and the host gets an error instead of
    // success.
    editor.reset();
    EXPECT_EQ(host.HighlightParameter("12", true, 1), kAAXErrorInvalidParameterID);
}

TEST_F(UiHost, NeedleTakesThePublishedReadingOncePerTick)
{
    IControl& needle = Control(test::kPanelNeedle);
    Render(20); // silence: no gain reduction, the reading rests at unity
    EXPECT_EQ(needle.GetValue(), 0.);
    G().OnDisplayTick();
    // Compared by frame, since every reading from 59.5 / 60 upwards selects frame 61.
    EXPECT_EQ(FrameForValue(needle.GetValue(), 61), 61);

    ASSERT_EQ(host.SetParameterNormalised("12", 0.), kAAXSuccess); // power off: pass-through reads 0
    Render(1);
    G().OnDisplayTick();
    EXPECT_EQ(needle.GetValue(), 0.);
    EXPECT_EQ(FrameForValue(needle.GetValue(), 61), 1);
}

TEST_F(UiHost, ThreadedRestoredStateReachesTheOpenEditor)
{
    std::vector<std::uint8_t> chunk;
    ASSERT_EQ(host.SetParameterNormalised("7", 0.25), kAAXSuccess);
    ASSERT_EQ(host.GetChunk(chunk), kAAXSuccess);
    // Moves the mix away from the saved 0.25, so that only a restore that reaches the control can
    // bring it back.
    ASSERT_EQ(host.SetParameterNormalised("7", 0.75), kAAXSuccess);
    ASSERT_TRUE(WaitForHandOff());
    G().OnDisplayTick();
    ASSERT_DOUBLE_EQ(Control(test::kPanelMix).GetValue(), 0.75);

    ASSERT_EQ(host.SetChunk(chunk), kAAXSuccess);
    G().OnDisplayTick();
    EXPECT_DOUBLE_EQ(Control(test::kPanelMix).GetValue(), 0.25);
}

TEST_F(UiHost, ClosedEditorIsNoLongerReached)
{
    editor.reset();
    ASSERT_EQ(host.SetParameterNormalised("1", 0.5), kAAXSuccess);
    // The result is not used, because the next line checks the same condition. The queue must
    // drain even with no editor to receive the changes.
    test::PollUntil([&] { return host.Plugin().PendingEditorChanges() == 0; }, kPatience, 1ms);
    EXPECT_EQ(host.Plugin().PendingEditorChanges(), 0u);
}

TEST(UiHandOff, HandingOverAllocatesNothing)
{
    DYX plug;
    EditorParamHandOff handOff(plug);
    // Created after the plugin and the hand-off, so that their own allocations are not counted.
    test::AllocationCounter counter;
    for (int i = 0; i < 1000; ++i)
    {
        handOff.SetParamValueFromHost(i % kNumParams, i * 0.001);
        handOff.SetParamHighlight(i % kNumParams, (i & 1) != 0, i % 4);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(UiHandOffThreaded, ControlsEndOnTheLatestValueOfEveryWriter)
{
    test::PanelFixture panel;
    // Two threads write different parameters while a third applies them to the controls, as the
    // host and the display would.
    EditorParamHandOff handOff(panel.plug);
    constexpr int kSteps = 20000;
    std::atomic<bool> done{false};
    std::thread input(
        [&]
        {
            for (int i = 0; i <= kSteps; ++i)
                handOff.SetParamValueFromHost(kInput, 60. * i / kSteps);
        });
    std::thread mix(
        [&]
        {
            for (int i = 0; i <= kSteps; ++i)
                handOff.SetParamValueFromHost(kMix, 100. - 100. * i / kSteps);
            // Sent after the last value, so the final state must hold both the value and the
            // highlight.
            handOff.SetParamHighlight(kMix, true, 2);
        });
    std::thread ui(
        [&]
        {
            double last = 0.;
            while (!done.load())
            {
                handOff.Apply(*panel.graphics);
                // Values only move one way: the hand-off never shows an older value after a newer one.
                const double now = panel.Control(test::kPanelInput).GetValue();
                EXPECT_GE(now, last);
                last = now;
            }
        });
    input.join();
    mix.join();
    // Set only after both writers have finished, so the applying thread runs for as long as they
    // write.
    done.store(true);
    ui.join();
    // The loop may have ended before it saw the last values, so one more pass collects them. The
    // interface thread has been joined, so nothing else touches the controls.
    handOff.Apply(*panel.graphics);
    EXPECT_EQ(panel.Control(test::kPanelInput).GetValue(), 1.);
    EXPECT_EQ(panel.Control(test::kPanelMix).GetValue(), 0.);
    EXPECT_TRUE(panel.Control(test::kPanelMix).IsHighlighted());
    EXPECT_EQ(panel.Control(test::kPanelMix).GetHighlightColor(), COLOR_GREEN);
}

} // namespace
} // namespace dyx
