/*
 * Sends mouse, wheel and display-tick calls to an IGraphics holding the panel and checks what
 * comes back: the controls' values from 0 to 1, the events the delegate recorded, the calls the
 * window recorded and the drawn pixels. A gesture runs from OnMouseDown through OnMouseDrag to
 * OnMouseUp, and the control pressed stays captured in between. Start values go in through
 * SetValueFromDelegate, which records no event, so a test can set up a control without disturbing
 * the event list it compares later. Positions are in the panel's own units, 955 by 258, whatever
 * the scale of the window.
 */
#include "tests/support/EditorTestSupport.h"
#include "ui/graphics/IBKnobControl.h"
#include "ui/graphics/IBSwitchControl.h"
#include "ui/graphics/IBubbleControl.h"
#include "ui/graphics/ICornerResizerControl.h"

#include <gtest/gtest.h>

#include <string>

namespace dyx
{
namespace
{

using test::DelegateEvent;
using test::LeftButton;
using test::PanelFixture;
using test::WithCtrl;
using test::WithShift;
using Kind = DelegateEvent::Kind;

// GoogleTest builds a new fixture object for each test, so values, events and window calls never
// carry over from one test to the next. The other fixtures derive from this one to share the
// panel.
class UiKnobDrag : public ::testing::Test
{
protected:
    PanelFixture panel;
    // Refers to the graphics owned by panel, so it has to be declared after it: members are
    // initialised in the order of declaration.
    IGraphics& g = *panel.graphics;
};

// A full sweep takes four times the knob's height. Input is 113 units high, so its sweep is 452
// units and 113 / 452 = 0.25; with Ctrl or Shift the same travel counts a tenth, 0.025.
TEST_F(UiKnobDrag, OneQuarterSweepPerKnobHeightAndTenTimesFinerWithCtrlOrShift)
{
    IControl& input = panel.Control(test::kPanelInput);
    // Pins the height the travel below is based on, so that a changed layout fails here and not as
    // a puzzling value.
    ASSERT_EQ(input.GetRECT().H(), 113.f);
    const struct
    {
        IMouseMod mod;
        double expected;
    } cases[] = {{LeftButton(), 0.25}, {WithCtrl(LeftButton()), 0.025}, {WithShift(LeftButton()), 0.025}};
    for (const auto& c : cases)
    {
        // A drag adds to the value the knob already has; without this reset the second case would
        // start from 0.25.
        input.SetValueFromDelegate(0.);
        test::DragVertically(g, input, -113.f, c.mod);
        EXPECT_NEAR(input.GetValue(), c.expected, 1e-12);
    }
}

TEST_F(UiKnobDrag, NeverGoesBelowZeroAndAccumulatesUnclamped)
{
    IControl& input = panel.Control(test::kPanelInput);
    input.SetValueFromDelegate(0.);
    const float x = input.GetRECT().MW();
    const float y = input.GetRECT().MH();
    g.OnMouseDown(x, y, LeftButton());
    // Fifty units down would be 50 / 452 = 0.11 below zero.
    g.OnMouseDrag(x, y + 50.f, 0.f, 50.f, LeftButton());
    EXPECT_EQ(input.GetValue(), 0.);
    // The drag value was clamped at 0, so moving back up raises the value at once.
    g.OnMouseDrag(x, y - 63.f, 0.f, -113.f, LeftButton());
    // The full 113 units upward count. Had the 50 units of overshoot been remembered, only 63 /
    // 452 = 0.139 would be left.
    EXPECT_NEAR(input.GetValue(), 0.25, 1e-12);
    g.OnMouseUp(x, y, LeftButton());
}

TEST_F(UiKnobDrag, SteppedKnobMovesOnceTheTravelPassesAStepBoundary)
{
    IControl& ratio = panel.Control(test::kPanelRatio);
    // Four times 50 makes a sweep of 200 units, the figure the step boundary below is worked out
    // from.
    ASSERT_EQ(ratio.GetRECT().H(), 50.f);
    ratio.SetValueFromDelegate(0.);
    const float x = ratio.GetRECT().MW();
    const float y = ratio.GetRECT().MH();
    g.OnMouseDown(x, y, LeftButton());
    // 1/6 of a sweep (33.3 units of 200) is where position 2 begins.
    for (int i = 0; i < 33; ++i)
        g.OnMouseDrag(x, y - i - 1.f, 0.f, -1.f, LeftButton());
    // 33 events of one unit make 33 / 200 = 0.165, just short of 1/6. One event alone is worth
    // 0.005, far less than a step, so the knob must keep the travel it has not yet turned into a
    // step or slow drags would never move it.
    EXPECT_EQ(ratio.GetValue(), 0.);
    // The 34th unit makes 0.17, past 1/6, and the nearest of the positions 0, 1/3, 2/3 and 1 is
    // now 1/3.
    g.OnMouseDrag(x, y - 34.f, 0.f, -1.f, LeftButton());
    EXPECT_DOUBLE_EQ(ratio.GetValue(), 1. / 3.);
    g.OnMouseUp(x, y - 34.f, LeftButton());
}

TEST_F(UiKnobDrag, PressReleaseAreAGestureAroundTheValues)
{
    IControl& output = panel.Control(test::kPanelOutput);
    const double start = output.GetValue();
    // A tenth of the height of a 113-unit knob: 11.3 / 452 = 0.025. The start value is whatever
    // the panel opens with, so it must leave that much room below 1.
    test::DragVertically(g, output, -11.3f, LeftButton());
    const std::vector<DelegateEvent> expected = {
        {Kind::kHostMouseDown, kOutput, 0.},
        {Kind::kBegin, kOutput, 0.},
        {Kind::kValue, kOutput, output.GetValue()},
        {Kind::kEnd, kOutput, 0.},
    };
    // Comparing the whole list fixes the order as well as the contents: the host is offered the
    // press before the gesture begins, and the value lies between begin and end. A repeated value
    // or a missing end fails too.
    EXPECT_EQ(panel.delegate.events, expected);
    // Pointer deltas are single-precision numbers.
    EXPECT_NEAR(output.GetValue() - start, 0.025, 1e-7);
    // A control left captured after the release would go on receiving the pointer's movements.
    EXPECT_EQ(g.GetCapturedControl(), nullptr);
}

TEST_F(UiKnobDrag, PointerIsHiddenHeldAtThePressAndShownThereAgain)
{
    IControl& mix = panel.Control(test::kPanelMix);
    const float x = mix.GetRECT().MW();
    const float y = mix.GetRECT().MH();
    g.OnMouseDown(x, y, LeftButton());
    // Hidden by the press itself, before any movement.
    EXPECT_TRUE(panel.window.cursorHidden);
    g.OnMouseDrag(x, y - 7.f, 0.f, -7.f, LeftButton());
    g.OnMouseDrag(x, y - 9.f, 0.f, -2.f, LeftButton());
    // One move of the pointer for each drag event. Holding it in place lets a drag go on for
    // longer than the screen has room for.
    ASSERT_EQ(panel.window.moves.size(), 2u);
    // The target is the point of the press, not the position y - 9 that the last drag event
    // reported.
    EXPECT_EQ(panel.window.moves[1], std::make_pair(x, y));
    g.OnMouseUp(x, y, LeftButton());
    EXPECT_FALSE(panel.window.cursorHidden);
    EXPECT_EQ(panel.window.moves.back(), std::make_pair(x, y));
}

TEST_F(UiKnobDrag, TouchInputOnlyHidesThePointer)
{
    IControl& mix = panel.Control(test::kPanelMix);
    IMouseMod touch = LeftButton();
    touch.touch = true;
    test::DragVertically(g, mix, -10.f, touch);
    // With a finger there is no pointer to put back, so the same press, drag and release must not
    // move it, although the window is still called twice about hiding it.
    EXPECT_TRUE(panel.window.moves.empty());
    EXPECT_EQ(panel.window.hideCalls, 2);
}

class UiWheel : public UiKnobDrag
{
};

// A notch is worth 0.01, or 0.001 with Shift or Ctrl. Three notches down from 0.5 give 0.47, while
// 60 up would give 1.1 and are held to 1.
TEST_F(UiWheel, NotchesMoveContinuousKnobsByHundredthsOrThousandths)
{
    IControl& mix = panel.Control(test::kPanelMix);
    const float x = mix.GetRECT().MW();
    const float y = mix.GetRECT().MH();
    const struct
    {
        IMouseMod mod;
        int notches;
        double expected;
    } cases[] = {
        {IMouseMod(), 1, 0.51},
        {WithShift(IMouseMod()), 1, 0.501},
        {WithCtrl(IMouseMod()), 1, 0.501},
        {IMouseMod(), -3, 0.47},
        {IMouseMod(), 60, 1.0},
        {IMouseMod(), -60, 0.0},
    };
    for (const auto& c : cases)
    {
        // Each case counts from the middle, which leaves room both ways and makes the two clamped
        // cases reach their ends.
        mix.SetValueFromDelegate(0.5);
        g.OnMouseWheel(x, y, c.mod, c.notches);
        EXPECT_NEAR(mix.GetValue(), c.expected, 1e-12) << c.notches << " notches";
    }
    // The wheel is no press: no capture and no gesture, only the value.
    EXPECT_EQ(g.GetCapturedControl(), nullptr);
    // The start values set above record nothing, so whatever is in the list came from the wheel.
    for (const DelegateEvent& e : panel.delegate.events)
        EXPECT_EQ(e.kind, Kind::kValue);
}

TEST_F(UiWheel, SteppedKnobMovesOnePositionWithOrWithoutModifier)
{
    IControl& ratio = panel.Control(test::kPanelRatio);
    const float x = ratio.GetRECT().MW();
    const float y = ratio.GetRECT().MH();
    // The modifiers that make a continuous knob finer must not shrink the step here: a tenth of a
    // position would round back to where the knob was.
    for (const IMouseMod& mod : {IMouseMod(), WithShift(IMouseMod()), WithCtrl(IMouseMod())})
    {
        ratio.SetValueFromDelegate(1. / 3.);
        g.OnMouseWheel(x, y, mod, 1);
        EXPECT_DOUBLE_EQ(ratio.GetValue(), 2. / 3.);
        // Two notches in one event still move a single position, from 2/3 to 1/3 and not to 0.
        g.OnMouseWheel(x, y, mod, -2);
        EXPECT_DOUBLE_EQ(ratio.GetValue(), 1. / 3.);
    }
    // At the top position a further notch neither leaves the range nor wraps round to 0.
    ratio.SetValueFromDelegate(1.);
    g.OnMouseWheel(x, y, IMouseMod(), 1);
    EXPECT_DOUBLE_EQ(ratio.GetValue(), 1.);
}

// 120 wheel units make a notch, and the division drops the remainder towards zero. So -361 gives
// -3 and -119 gives 0, where rounding down would give -4 and -1.
TEST_F(UiWheel, LessThanANotchChangesNothing)
{
    IControl& mix = panel.Control(test::kPanelMix);
    mix.SetValueFromDelegate(0.5);
    EXPECT_EQ(WheelNotches(119), 0);
    EXPECT_EQ(WheelNotches(-119), 0);
    EXPECT_EQ(WheelNotches(240), 2);
    EXPECT_EQ(WheelNotches(-361), -3);
    g.OnMouseWheel(mix.GetRECT().MW(), mix.GetRECT().MH(), IMouseMod(), WheelNotches(119));
    EXPECT_EQ(mix.GetValue(), 0.5);
    // Zero notches must not even send the unchanged value, which the host would otherwise see as
    // an edit.
    EXPECT_TRUE(panel.delegate.events.empty());
}

TEST_F(UiWheel, SwitchesIgnoreTheWheel)
{
    IControl& power = panel.Control(test::kPanelPower);
    const double before = power.GetValue();
    g.OnMouseWheel(power.GetRECT().MW(), power.GetRECT().MH(), IMouseMod(), 1);
    EXPECT_EQ(power.GetValue(), before);
    // No event at all: a switch neither toggles nor sends its present value again.
    EXPECT_TRUE(panel.delegate.events.empty());
}

class UiSwitch : public UiKnobDrag
{
};

TEST_F(UiSwitch, PressTogglesAndDoubleClickTogglesTwice)
{
    IControl& sidechain = panel.Control(test::kPanelSidechain);
    ASSERT_EQ(sidechain.GetValue(), 0.);
    const float x = sidechain.GetRECT().MW();
    const float y = sidechain.GetRECT().MH();

    // The switch starts at 0, so this press takes it to 1 and the click after the release takes it
    // back to 0, where the double-click sequence starts.
    g.OnMouseDown(x, y, LeftButton());
    EXPECT_EQ(sidechain.GetValue(), 1.); // on the press, before the release
    g.OnMouseUp(x, y, LeftButton());
    EXPECT_EQ(sidechain.GetValue(), 1.);
    test::Click(g, x, y, LeftButton());
    EXPECT_EQ(sidechain.GetValue(), 0.);

    // A double-click arrives as press, release, double-click, release.
    panel.delegate.events.clear();
    g.OnMouseDown(x, y, LeftButton());
    g.OnMouseUp(x, y, LeftButton());
    g.OnMouseDblClick(x, y, LeftButton());
    g.OnMouseUp(x, y, LeftButton());
    EXPECT_EQ(sidechain.GetValue(), 0.);
    // The double-click counts as a press of its own, so the host sees two complete gestures, 0 to
    // 1 and 1 to 0. A knob, by contrast, does nothing on a double-click.
    const std::vector<DelegateEvent> expected = {
        {Kind::kHostMouseDown, kSidechain, 0.}, {Kind::kBegin, kSidechain, 0.},
        {Kind::kValue, kSidechain, 1.},         {Kind::kEnd, kSidechain, 0.},
        {Kind::kHostMouseDown, kSidechain, 0.}, {Kind::kBegin, kSidechain, 0.},
        {Kind::kValue, kSidechain, 0.},         {Kind::kEnd, kSidechain, 0.},
    };
    EXPECT_EQ(panel.delegate.events, expected);
}

// The meter face and the power switch both stand for the bypass parameter, so a click on either
// must reach the other without waiting for a value to come back from the host.
TEST_F(UiSwitch, BothBypassControlsAgreeAtOnce)
{
    IControl& face = panel.Control(test::kPanelMeterFace);
    IControl& power = panel.Control(test::kPanelPower);
    ASSERT_EQ(face.GetValue(), 1.);
    ASSERT_EQ(power.GetValue(), 1.);

    test::Click(g, power.GetRECT().MW(), power.GetRECT().MH(), LeftButton());
    EXPECT_EQ(power.GetValue(), 0.);
    EXPECT_EQ(face.GetValue(), 0.);
    EXPECT_TRUE(face.IsDirty());

    // The face outside the needle is a second power switch.
    test::Click(g, 370.f, 30.f, LeftButton());
    // The point (370, 30) is on the face but left of and above the needle's rectangle, which
    // starts at (391, 59).
    EXPECT_EQ(face.GetValue(), 1.);
    EXPECT_EQ(power.GetValue(), 1.);

    // Inside the needle's rectangle the needle takes the press and nothing toggles.
    const IRECT& needle = panel.Control(test::kPanelNeedle).GetRECT();
    // Fixes the rectangle first, because the click below shows something only if its centre lies
    // over the face as well.
    EXPECT_EQ(needle, IRECT(391.f, 59.f, 542.f, 149.f));
    test::Click(g, needle.MW(), needle.MH(), LeftButton());
    EXPECT_EQ(face.GetValue(), 1.);
    EXPECT_EQ(power.GetValue(), 1.);
}

TEST_F(UiSwitch, ReleaseEndsThePressWithoutSendingAgain)
{
    IControl& interstage = panel.Control(test::kPanelInterstage);
    const float x = interstage.GetRECT().MW();
    const float y = interstage.GetRECT().MH();
    g.OnMouseDown(x, y, LeftButton());
    EXPECT_TRUE(static_cast<ISwitchControlBase&>(interstage).IsMouseDown());
    // Counted after the press, so that only what the release adds is measured.
    const std::size_t before = panel.delegate.events.size();
    g.OnMouseUp(x, y, LeftButton());
    EXPECT_FALSE(static_cast<ISwitchControlBase&>(interstage).IsMouseDown());
    // Exactly one more event, the end of the gesture. A second value here would mean that the
    // release toggles or sends again.
    ASSERT_EQ(panel.delegate.events.size(), before + 1);
    EXPECT_EQ(panel.delegate.events.back().kind, Kind::kEnd);
}

class UiPressRouting : public UiKnobDrag
{
};

// The bits add up: Shift is 1 and Ctrl is 8, and the A flag brings the last case to 1 + 8 + 4 =
// 13. The left button adds nothing.
TEST_F(UiPressRouting, HostIsOfferedThePressWithTheModifierBits)
{
    IControl& input = panel.Control(test::kPanelInput);
    IMouseMod all = WithShift(WithCtrl(LeftButton()));
    all.A = true;
    const struct
    {
        IMouseMod mod;
        int bits;
    } cases[] = {{LeftButton(), 0}, {WithShift(LeftButton()), 1}, {WithCtrl(LeftButton()), 8}, {all, 13}};
    for (const auto& c : cases)
    {
        // Emptied for each case so that front() is the offer of this press and not that of an
        // earlier one.
        panel.delegate.events.clear();
        test::Click(g, input.GetRECT().MW(), input.GetRECT().MH(), c.mod);
        ASSERT_FALSE(panel.delegate.events.empty());
        // The event's third field, which holds the value in a kValue event, carries the modifier
        // bits here.
        EXPECT_EQ(panel.delegate.events.front(),
                  (DelegateEvent{Kind::kHostMouseDown, kInput, double(c.bits)}));
    }
}

// Once the host takes the press nothing is captured, so the drag and release that follow have no
// control to go to. The offer is the only event, without a begin that would need an end.
TEST_F(UiPressRouting, PressTheHostTakesNeverReachesTheControl)
{
    panel.delegate.hostTakesPresses = true;
    IControl& input = panel.Control(test::kPanelInput);
    const double before = input.GetValue();
    test::DragVertically(g, input, -50.f, LeftButton());
    EXPECT_EQ(input.GetValue(), before);
    ASSERT_EQ(panel.delegate.events.size(), 1u);
    EXPECT_EQ(panel.delegate.events[0].kind, Kind::kHostMouseDown);
    EXPECT_EQ(g.GetCapturedControl(), nullptr);
    EXPECT_FALSE(panel.window.cursorHidden);
}

// The host still gets the offer, marked with the right-button bit, so it can open a menu of its
// own. A single event in the list shows that no gesture was begun.
TEST_F(UiPressRouting, RightClickOpensNothingAndChangesNothing)
{
    IMouseMod right;
    right.R = true;
    for (int index : {int(test::kPanelInput), int(test::kPanelPower), int(test::kPanelRatio)})
    {
        IControl& control = panel.Control(index);
        const double before = control.GetValue();
        panel.delegate.events.clear();
        test::Click(g, control.GetRECT().MW(), control.GetRECT().MH(), right);
        EXPECT_EQ(control.GetValue(), before);
        ASSERT_EQ(panel.delegate.events.size(), 1u);
        EXPECT_EQ(panel.delegate.events[0], (DelegateEvent{Kind::kHostMouseDown, control.GetParamIdx(),
                                                           double(kHostModifierRightButton)}));
        EXPECT_EQ(g.GetCapturedControl(), nullptr);
    }
}

TEST_F(UiPressRouting, DoubleClickOnAKnobChangesNothing)
{
    IControl& attack = panel.Control(test::kPanelAttack);
    const double before = attack.GetValue();
    const float x = attack.GetRECT().MW();
    const float y = attack.GetRECT().MH();
    g.OnMouseDown(x, y, LeftButton());
    g.OnMouseUp(x, y, LeftButton());
    g.OnMouseDblClick(x, y, LeftButton());
    // Checked before the last release: the double-click must not leave the knob captured, or a
    // movement between the two would turn it.
    EXPECT_EQ(g.GetCapturedControl(), nullptr);
    g.OnMouseUp(x, y, LeftButton());
    EXPECT_EQ(attack.GetValue(), before);
    // The plain press before the double-click may begin and end a gesture; it is a value that must
    // not appear.
    for (const DelegateEvent& e : panel.delegate.events)
        EXPECT_NE(e.kind, Kind::kValue);
}

TEST_F(UiPressRouting, HeldControlIgnoresValuesFromTheDelegateAndPeersDoNot)
{
    IControl& input = panel.Control(test::kPanelInput);
    input.SetValueFromDelegate(0.2);
    const float x = input.GetRECT().MW();
    const float y = input.GetRECT().MH();
    g.OnMouseDown(x, y, LeftButton());
    // While the mouse holds the knob, a value from the host would pull it away from under the
    // user's hand, so 0.9 is dropped and 0.2 stays.
    g.SetParamFromDelegate(kInput, 0.9);
    EXPECT_EQ(input.GetValue(), 0.2);
    g.OnMouseUp(x, y, LeftButton());
    // The same value, sent again after the release, is taken.
    g.SetParamFromDelegate(kInput, 0.9);
    EXPECT_EQ(input.GetValue(), 0.9);

    // The needle held by the mouse ignores the meter, too.
    IControl& needle = panel.Control(test::kPanelNeedle);
    // The meter reaches the needle by the same call as a parameter, so a held needle stands still
    // at 0.3 by the same rule.
    g.SetParamFromDelegate(kMeter, 0.3);
    g.OnMouseDown(needle.GetRECT().MW(), needle.GetRECT().MH(), LeftButton());
    g.SetParamFromDelegate(kMeter, 0.8);
    EXPECT_EQ(needle.GetValue(), 0.3);
    g.OnMouseUp(needle.GetRECT().MW(), needle.GetRECT().MH(), LeftButton());
}

TEST_F(UiPressRouting, ValueFromTheDelegateRedrawsOnlyWhenItDiffers)
{
    IControl& mix = panel.Control(test::kPanelMix);
    mix.SetValueFromDelegate(0.4);
    // Clears the mark left by the first change; otherwise the check after the repeated value could
    // not tell the two apart.
    mix.ClearDirty();
    mix.SetValueFromDelegate(0.4);
    EXPECT_FALSE(mix.IsDirty());
    mix.SetValueFromDelegate(0.41);
    EXPECT_TRUE(mix.IsDirty());
    EXPECT_TRUE(panel.delegate.events.empty());
}

TEST_F(UiPressRouting, MarkingDirtyWithActionClampsSendsAndRunsTheAction)
{
    IControl& mix = panel.Control(test::kPanelMix);
    int actions = 0;
    mix.SetActionFunction(
        [&](IControl* caller)
        {
            EXPECT_EQ(caller, &mix);
            ++actions;
        });
    // Both out-of-range values are read back only after SetDirty, which brings them into 0 to 1:
    // 1.7 becomes 1 and -0.2 becomes 0.
    mix.SetValue(1.7);
    // With false the control is only to be redrawn: neither the delegate nor the action hears of
    // the value.
    mix.SetDirty(false);
    EXPECT_EQ(mix.GetValue(), 1.);
    EXPECT_EQ(actions, 0);
    EXPECT_TRUE(panel.delegate.events.empty());
    mix.SetValue(-0.2);
    mix.SetDirty(true);
    EXPECT_EQ(mix.GetValue(), 0.);
    EXPECT_EQ(actions, 1);
    ASSERT_EQ(panel.delegate.events.size(), 1u);
    // The delegate receives the clamped 0, not the -0.2 that was set.
    EXPECT_EQ(panel.delegate.events[0], (DelegateEvent{Kind::kValue, kMix, 0.}));
}

TEST_F(UiPressRouting, HostHighlightColoursAndKeepingTheLastForOtherCodes)
{
    // The order of the cases matters. Codes 7 and -1 have no colour of their own and keep the one
    // set before, so they expect the yellow of code 3 only because they follow it. The components
    // are listed as alpha, red, green, blue.
    const struct
    {
        int code;
        IColor color;
    } cases[] = {{0, {255, 255, 0, 0}},   {1, {255, 0, 0, 255}},   {2, {255, 0, 255, 0}},
                 {3, {255, 255, 255, 0}}, {7, {255, 255, 255, 0}}, {-1, {255, 255, 255, 0}}};
    for (const auto& c : cases)
    {
        g.SetParamHighlight(kBypass, true, c.code);
        for (int index : {int(test::kPanelMeterFace), int(test::kPanelPower)})
        {
            EXPECT_TRUE(panel.Control(index).IsHighlighted());
            EXPECT_EQ(panel.Control(index).GetHighlightColor(), c.color) << "code " << c.code;
        }
        // Only controls of the highlighted parameter are marked; Sidechain belongs to another.
        EXPECT_FALSE(panel.Control(test::kPanelSidechain).IsHighlighted());
    }
    g.SetParamHighlight(kBypass, false, 0);
    EXPECT_FALSE(panel.Control(test::kPanelPower).IsHighlighted());
}

// Packs a colour the way PanelFixture::Pixel returns one, alpha in the top byte: {255, 0, 255, 0}
// becomes 0xFF00FF00.
std::uint32_t Argb(const IColor& c)
{
    return (std::uint32_t(c.A) << 24) | (std::uint32_t(c.R) << 16) | (std::uint32_t(c.G) << 8) |
           std::uint32_t(c.B);
}

TEST_F(UiPressRouting, HighlightDotSitsFiveUnitsInFromTheTopRightCorner)
{
    IControl& output = panel.Control(test::kPanelOutput);
    const IRECT& r = output.GetRECT();
    panel.DrawAll();
    // The colour under the dot before it is drawn, so that green found there later is known to
    // come from the highlight.
    const std::uint32_t plain = panel.Pixel(int(r.R - 5.f), int(r.T + 5.f));
    g.SetParamHighlight(kOutput, true, 2);
    panel.DrawAll();
    // The pixel whose square is centred on the dot's centre is fully inside a circle of radius 2.
    const int cx = int(r.R - 5.f);
    const int cy = int(r.T + 5.f);
    EXPECT_EQ(panel.Pixel(cx, cy), Argb(COLOR_GREEN));
    EXPECT_EQ(panel.Pixel(cx - 1, cy - 1), Argb(COLOR_GREEN));
    EXPECT_NE(plain, Argb(COLOR_GREEN));
    // Four units away from the centre the panel shows through.
    EXPECT_NE(panel.Pixel(cx + 4, cy), Argb(COLOR_GREEN));
    // Four units are twice the dot's radius, which keeps these two pixels clear of its smoothed
    // edge.
    EXPECT_NE(panel.Pixel(cx, cy + 4), Argb(COLOR_GREEN));
}

class UiBubble : public UiKnobDrag
{
protected:
    IBubbleControl& Bubble() { return *g.GetBubbleControl(); }
    // The bubble's fading is counted in display ticks, so calling them directly steps through it
    // without waiting for real time.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            g.OnDisplayTick();
    }
};

TEST_F(UiBubble, ShowsTheDisplayTextAndLabelAboveTheControl)
{
    // A dy of 0 is a drag without travel: it still brings up the bubble, showing the value the
    // knob already has. Input is drawn up by a quarter of its sweep, which reads 15 dB.
    const struct
    {
        int panelIndex;
        float dy;
        const char* text;
    } cases[] = {
        {test::kPanelAttack, 0.f, "0.50 ms"},
        {test::kPanelInput, -113.f, "15 dB"},
        {test::kPanelMix, 0.f, "100 %"},
    };
    for (const auto& c : cases)
    {
        IControl& control = panel.Control(c.panelIndex);
        const float x = control.GetRECT().MW();
        const float y = control.GetRECT().MH();
        g.OnMouseDown(x, y, LeftButton());
        g.OnMouseDrag(x, y + c.dy, 0.f, c.dy, LeftButton());
        EXPECT_EQ(Bubble().GetText(), c.text);
        EXPECT_EQ(Bubble().GetCaller(), &control);
        g.OnMouseUp(x, y, LeftButton());
    }
}

TEST_F(UiBubble, DisplayTextsStandAloneAndSwitchesShowThemOnPress)
{
    IControl& ratio = panel.Control(test::kPanelRatio);
    // Starting at 1/3, one notch leads to 2/3, whose text is "8:1" with no unit after it. It also
    // shows that the wheel brings up the bubble just as a drag does.
    ratio.SetValueFromDelegate(1. / 3.);
    g.OnMouseWheel(ratio.GetRECT().MW(), ratio.GetRECT().MH(), IMouseMod(), 1);
    EXPECT_EQ(Bubble().GetText(), "8:1");
    EXPECT_EQ(Bubble().GetCaller(), &ratio);

    IControl& oversampling = panel.Control(test::kPanelOversampling);
    test::Click(g, oversampling.GetRECT().MW(), oversampling.GetRECT().MH(), LeftButton());
    EXPECT_EQ(Bubble().GetCaller(), &oversampling);
    EXPECT_EQ(Bubble().GetText(), "Oversampling On");

    // Controls without the action show no bubble.
    IControl& sidechain = panel.Control(test::kPanelSidechain);
    test::Click(g, sidechain.GetRECT().MW(), sidechain.GetRECT().MH(), LeftButton());
    // The caller is still the switch clicked before, which shows that Sidechain did not call the
    // bubble. This relies on the Oversampling click coming first.
    EXPECT_EQ(Bubble().GetCaller(), &oversampling);
}

// The bubble is centred on its control and goes above it where the panel has room. Input's top at
// 40 leaves enough for the minimum height of 20, while Attack's top at 19 does not.
TEST_F(UiBubble, SitsAboveTheAnchorOrBelowWhenThereIsNoRoom)
{
    IControl& input = panel.Control(test::kPanelInput); // top at 40: room above
    test::DragVertically(g, input, -1.f, LeftButton());
    EXPECT_FALSE(Bubble().IsBelowAnchor());
    EXPECT_FLOAT_EQ(Bubble().GetBubbleRECT().MW(), input.GetRECT().MW());
    EXPECT_LE(Bubble().GetBubbleRECT().B, input.GetRECT().T);
    EXPECT_GE(Bubble().GetBubbleRECT().W(), 50.f);
    EXPECT_GE(Bubble().GetBubbleRECT().H(), 20.f);

    IControl& attack = panel.Control(test::kPanelAttack); // top at 19: too close to the edge
    test::DragVertically(g, attack, -1.f, LeftButton());
    EXPECT_TRUE(Bubble().IsBelowAnchor());
    // Below the anchor means only that the bubble starts no higher than the control's top; it may
    // overlap the control.
    EXPECT_GE(Bubble().GetBubbleRECT().T, attack.GetRECT().T);
    EXPECT_FLOAT_EQ(Bubble().GetBubbleRECT().MW(), attack.GetRECT().MW());
}

// Follows the bubble through its states: Hidden, Appearing, Shown, Disappearing and Hidden again.
// Each fade lasts kFadeTicks, and the wait of kLingerTicks between them counts from the release.
TEST_F(UiBubble, AppearsStaysWhileHeldAndFadesAfterTheRelease)
{
    IControl& output = panel.Control(test::kPanelOutput);
    const float x = output.GetRECT().MW();
    const float y = output.GetRECT().MH();
    EXPECT_EQ(Bubble().GetState(), IBubbleControl::EState::Hidden);
    g.OnMouseDown(x, y, LeftButton());
    g.OnMouseDrag(x, y - 5.f, 0.f, -5.f, LeftButton());
    EXPECT_EQ(Bubble().GetState(), IBubbleControl::EState::Appearing);
    Ticks(IBubbleControl::kFadeTicks);
    EXPECT_EQ(Bubble().GetState(), IBubbleControl::EState::Shown);
    // Ten times the linger period, to show that its count does not run while the button is held.
    Ticks(10 * IBubbleControl::kLingerTicks);
    EXPECT_EQ(Bubble().GetState(), IBubbleControl::EState::Shown);
    g.OnMouseUp(x, y, LeftButton());
    Ticks(IBubbleControl::kLingerTicks);
    EXPECT_EQ(Bubble().GetState(), IBubbleControl::EState::Disappearing);
    Ticks(IBubbleControl::kFadeTicks);
    EXPECT_EQ(Bubble().GetState(), IBubbleControl::EState::Hidden);
}

TEST_F(UiBubble, IsDrawnOverThePanelWhileShownAndGoneAfterwards)
{
    panel.DrawAll();
    // A point above the Input knob, whose top is at 40, where the bubble will lie. The turning
    // knob does not reach it, so only the bubble can change it.
    const std::uint32_t before = panel.Pixel(192, 16);
    IControl& input = panel.Control(test::kPanelInput);
    const float x = input.GetRECT().MW();
    const float y = input.GetRECT().MH();
    g.OnMouseDown(x, y, LeftButton());
    g.OnMouseDrag(x, y - 5.f, 0.f, -5.f, LeftButton());
    // Runs the whole fade, so that the box is opaque and its fill can be compared with plain
    // white.
    Ticks(IBubbleControl::kFadeTicks);
    IRECT dirty;
    ASSERT_TRUE(g.IsDirty(dirty));
    // The region to redraw has to take in the bubble, which lies outside the rectangle of the knob
    // that called it.
    EXPECT_TRUE(dirty.Intersects(Bubble().GetBubbleRECT()));
    panel.DrawAll();
    const IRECT box = Bubble().GetBubbleRECT();
    // A corner of the box well inside its rounding and away from the text is the fill colour.
    EXPECT_EQ(panel.Pixel(int(box.L) + 3, int(box.B) - 4), Argb(COLOR_WHITE));
    g.OnMouseUp(x, y, LeftButton());
    Ticks(IBubbleControl::kLingerTicks + IBubbleControl::kFadeTicks);
    panel.DrawAll();
    // The old pixel returns only if the area under the bubble is drawn again once it has gone.
    EXPECT_EQ(panel.Pixel(192, 16), before);
}

class UiCornerResizer : public UiKnobDrag
{
protected:
    ICornerResizerControl& Resizer() { return *g.GetCornerResizer(); }
};

TEST_F(UiCornerResizer, HandleIsTheTriangleInTheCorner)
{
    // At first the handle is the 20-unit square in the corner, 935 to 955 by 238 to 258, drawn in
    // by one unit on each side. After a resize it is the full square, as the dragging test
    // expects.
    EXPECT_EQ(Resizer().GetRECT(), IRECT(936.f, 239.f, 954.f, 257.f));
    EXPECT_TRUE(Resizer().IsHit(953.f, 256.f));
    EXPECT_TRUE(Resizer().IsHit(945.f, 250.f));  // on the diagonal
    EXPECT_FALSE(Resizer().IsHit(937.f, 240.f)); // above it
    // Low enough for the triangle, but left of its rectangle, which begins at 936.
    EXPECT_FALSE(Resizer().IsHit(930.f, 256.f));
    EXPECT_EQ(g.GetMouseControl(953.f, 256.f), &Resizer());
    // Above the diagonal the panel takes the press.
    EXPECT_EQ(g.GetMouseControl(937.f, 240.f), &panel.Control(test::kPanelBackground));
}

// The scale is the smaller of the two ratios of the pointer's position to the point of the press,
// held between 0.5 and 2. For the last case 1425 / 950 = 1.5 wins over 2000 / 255 = 7.8, and the
// window's width is cut to whole pixels: 955 x 1.5 = 1432.5 gives 1432.
TEST_F(UiCornerResizer, DraggingScalesWithinHalfAndTwiceTheSize)
{
    const struct
    {
        float x;
        float y;
        float scale;
        int width;
        int height;
    } cases[] = {
        {3000.f, 3000.f, 2.f, 1910, 516},        // far outward stops at twice
        {1.f, 1.f, 0.5f, 477, 129},              // far inward stops at half
        {950.f * 1.5f, 2000.f, 1.5f, 1432, 387}, // the smaller ratio wins
    };
    for (const auto& c : cases)
    {
        // Back to scale 1 before each case, since positions are read at the scale in force and the
        // press at (950, 255) has to land on the handle.
        g.ResizeToDefault();
        g.OnMouseDown(950.f, 255.f, LeftButton());
        // The pointer's logical position at the scale in force.
        g.OnMouseDrag(c.x, c.y, 0.f, 0.f, LeftButton());
        g.OnMouseUp(c.x, c.y, LeftButton());
        EXPECT_FLOAT_EQ(g.GetDrawScale(), c.scale);
        // The panel's own size stays the same; only the window and the draw scale change.
        EXPECT_EQ(g.Width(), 955);
        EXPECT_EQ(g.Height(), 258);
        EXPECT_EQ(g.WindowWidth(), c.width);
        EXPECT_EQ(g.WindowHeight(), c.height);
        EXPECT_EQ(panel.window.width, c.width);
        // The handle keeps 20 pixels at the draw scale, so in panel units it shrinks as the window
        // grows: 10 units at scale 2 and 40 at 0.5.
        const float side = 20.f / c.scale;
        EXPECT_EQ(Resizer().GetRECT(), IRECT(955.f - side, 258.f - side, 955.f, 258.f));
        ASSERT_FALSE(panel.delegate.events.empty());
        // A resize event carries the window's width where others have the parameter index, and its
        // height in place of the value.
        EXPECT_EQ(panel.delegate.events.back(), (DelegateEvent{Kind::kResize, c.width, double(c.height)}));
    }
}

TEST_F(UiCornerResizer, DoubleClickReturnsToTheDefaultSize)
{
    g.Resize(955, 258, 1.7f);
    // Read after the resize, because the handle's rectangle depends on the scale: at 1.7 its side
    // is 20 / 1.7, about 11.8 units.
    const IRECT r = Resizer().GetRECT();
    g.OnMouseDblClick(r.R - 1.f, r.B - 1.f, LeftButton());
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.f);
    EXPECT_EQ(g.WindowWidth(), 955);
    EXPECT_EQ(g.WindowHeight(), 258);
    EXPECT_EQ(g.GetCapturedControl(), nullptr);
}

TEST_F(UiCornerResizer, DarkensUnderThePointerWithTheResizeCursor)
{
    // At rest the handle is black with an alpha of 10 out of 255, barely visible; under the
    // pointer it becomes fully opaque.
    EXPECT_EQ(Resizer().GetCurrentColor(), IColor(10, 0, 0, 0));
    g.OnMouseOver(953.f, 256.f, IMouseMod());
    EXPECT_EQ(Resizer().GetCurrentColor(), COLOR_BLACK);
    EXPECT_EQ(panel.window.cursor_, ECursor::SizeNWSE);
    // Moving on to another part of the panel has to undo both the colour and the cursor.
    g.OnMouseOver(500.f, 100.f, IMouseMod());
    EXPECT_EQ(Resizer().GetCurrentColor(), IColor(10, 0, 0, 0));
    EXPECT_EQ(panel.window.cursor_, ECursor::Arrow);
}

TEST_F(UiCornerResizer, ScreenScaleFollowsTheDisplayTickOnlyWhileNothingIsHeld)
{
    g.Resize(955, 258, 2.f);
    panel.window.screenScale = 1.5;
    IControl& input = panel.Control(test::kPanelInput);
    g.OnMouseDown(input.GetRECT().MW(), input.GetRECT().MH(), LeftButton());
    g.OnDisplayTick();
    // A change of scale during a drag would shift the panel under the pointer, so the tick leaves
    // it at 1 until the button is up.
    EXPECT_EQ(g.GetScreenScale(), 1.);
    g.OnMouseUp(input.GetRECT().MW(), input.GetRECT().MH(), LeftButton());
    g.OnDisplayTick();
    EXPECT_EQ(g.GetScreenScale(), 1.5);
    // The user's scale of 2 survives and is multiplied by the screen's: 955 x 2 x 1.5 = 2865 and
    // 258 x 2 x 1.5 = 774.
    EXPECT_EQ(g.WindowWidth(), 2865);
    EXPECT_EQ(g.WindowHeight(), 774);
    EXPECT_EQ(panel.window.width, 2865);
    EXPECT_EQ(panel.window.height, 774);
}

} // namespace
} // namespace dyx
