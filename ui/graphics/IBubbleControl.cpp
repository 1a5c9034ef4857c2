/*
 * Places, animates and draws the value bubble. Show stores the text and anchor, computes the
 * layout and starts the fade; Animate then moves the state on by one step per call, and Draw
 * paints the outline and text at the opacity that mProgress gives. Each visible change sets
 * mDirty, and the last drawn area is remembered so that a moved bubble can be erased from its old
 * place.
 */
#include "ui/graphics/IBubbleControl.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

IBubbleControl::IBubbleControl(const IText& text, const IColor& fill, const IColor& outline, float roundness)
    : IControl(IRECT()), mTextStyle(text), mFill(fill), mOutline(outline), mRoundness(roundness)
{
    // The bubble never takes the mouse, and it starts clean because there is nothing to show yet.
    mIgnoreMouse = true;
    mDirty = false;
}

void IBubbleControl::Show(IControl* caller, float x, float y, const std::string& text, EDirection direction,
                          const IRECT& minimumContentBounds)
{
    mCaller = caller;
    mAnchorX = x;
    mAnchorY = y;
    mText = text;
    mDirection = direction;
    mMinimumContent = minimumContentBounds;
    mLinger = kLingerTicks;
    // mProgress is left alone, so a bubble caught while fading out brightens again from its
    // current opacity. One already shown only has its linger time renewed.
    if (mState == EState::Hidden || mState == EState::Disappearing)
        mState = EState::Appearing;
    if (mGraphics)
        Layout(*mGraphics);
    mDirty = true;
}

void IBubbleControl::Layout(IGraphics& g)
{
    float textW = 0.f;
    float textH = 0.f;
    g.GetBackend().MeasureText(mTextStyle, mText, textW, textH);
    // A text 31.2 wide needs 32 + 10 = 42, so a minimum width of 50 wins.
    const float w = std::max(mMinimumContent.W(), std::ceil(textW) + 2.f * kTextPadding);
    const float h = std::max(mMinimumContent.H(), std::ceil(textH) + 2.f * kTextPadding);
    const IRECT bounds = g.GetBounds();

    float left = mAnchorX - 0.5f * w;
    // The inner max keeps the upper limit from falling below the lower one when the bubble is
    // wider than the editor; it then starts at the left edge.
    left = std::clamp(left, bounds.L, std::max(bounds.L, bounds.R - w));
    if (mDirection == EDirection::Vertical)
    {
        // Above the anchor, unless that would leave the editor at the top.
        const float top = mAnchorY - kArrowSize - h;
        // With the editor's top at 0, an anchor at y = 20 and a height of 20 give top = 20 - 6 -
        // 20 = -6, so the box goes below, starting at 26.
        mBelow = top < bounds.T;
        const float t = mBelow ? mAnchorY + kArrowSize : top;
        mBubbleRECT = {left, t, left + w, t + h};
    }
    else
    {
        const float t = mAnchorY - 0.5f * h;
        mBelow = false;
        mBubbleRECT = {mAnchorX + kArrowSize, t, mAnchorX + kArrowSize + w, t + h};
    }
    // The square around the anchor takes in the pointer, and the padding leaves room for the
    // outline's stroke, which reaches past the box.
    mVisibleArea = mBubbleRECT
                       .Union({mAnchorX - kArrowSize, mAnchorY - kArrowSize, mAnchorX + kArrowSize,
                               mAnchorY + kArrowSize})
                       .GetPadded(2.f);
}

void IBubbleControl::Animate()
{
    switch (mState)
    {
    case EState::Hidden:
        return;
    case EState::Appearing:
        if (++mProgress >= kFadeTicks)
        {
            mProgress = kFadeTicks;
            mState = EState::Shown;
        }
        break;
    case EState::Shown:
        // While the caller holds the mouse the linger count stands still, so the full stay begins
        // only after release.
        if (mGraphics && mCaller && mGraphics->GetCapturedControl() == mCaller)
            return;
        // Returns without setting mDirty, since the picture does not change during the stay.
        if (--mLinger > 0)
            return;
        mState = EState::Disappearing;
        break;
    case EState::Disappearing:
        if (--mProgress <= 0)
        {
            mProgress = 0;
            mState = EState::Hidden;
            mCaller = nullptr;
        }
        break;
    }
    // Also reached on the step that hides the bubble, so that its area is redrawn without it.
    mDirty = true;
}

void IBubbleControl::TraceOutline(DrawingBackend& b) const
{
    const IRECT& r = mBubbleRECT;
    // Limited to half the shorter side, so that neighbouring corner arcs cannot overlap.
    const float rad = std::min(mRoundness, 0.5f * std::min(r.W(), r.H()));
    const float pi = 3.14159265f;
    // The pointer's base stays on the straight part of the edge, however near a side the anchor is.
    const float ax = std::clamp(mAnchorX, r.L + rad + kArrowSize,
                                std::max(r.L + rad + kArrowSize, r.R - rad - kArrowSize));

    // Clockwise from the top-left corner, with the pointer in the edge that faces the anchor.
    b.PathArc(r.L + rad, r.T + rad, rad, pi, 1.5f * pi);
    if (mDirection == EDirection::Vertical && mBelow)
    {
        b.PathLineTo(ax - kArrowSize, r.T);
        b.PathLineTo(mAnchorX, mAnchorY);
        b.PathLineTo(ax + kArrowSize, r.T);
    }
    b.PathArc(r.R - rad, r.T + rad, rad, 1.5f * pi, 2.f * pi);
    b.PathArc(r.R - rad, r.B - rad, rad, 0.f, 0.5f * pi);
    if (mDirection == EDirection::Vertical && !mBelow)
    {
        b.PathLineTo(ax + kArrowSize, r.B);
        b.PathLineTo(mAnchorX, mAnchorY);
        b.PathLineTo(ax - kArrowSize, r.B);
    }
    b.PathArc(r.L + rad, r.B - rad, rad, 0.5f * pi, pi);
    // The outline runs up the left side here, so the pointer's lower base point comes first.
    if (mDirection == EDirection::Horizontal)
    {
        b.PathLineTo(r.L, r.MH() + kArrowSize);
        b.PathLineTo(mAnchorX, mAnchorY);
        b.PathLineTo(r.L, r.MH() - kArrowSize);
    }
    b.PathClose();
}

void IBubbleControl::Draw(IGraphics& g)
{
    mDrawnArea = IRECT();
    // Right after Show the progress can still be 0; nothing appears until the first Animate step.
    if (mState == EState::Hidden || mProgress <= 0)
        return;
    DrawingBackend& b = g.GetBackend();
    const IBlend blend(EBlend::Default, GetOpacity());
    TraceOutline(b);
    b.PathFill(mFill, blend);
    // Filling cleared the path, so it is traced again for the stroke.
    TraceOutline(b);
    b.PathStroke(mOutline, 1.f, blend);
    b.DrawText(mTextStyle, mText, mBubbleRECT, blend);
    mDrawnArea = mVisibleArea;
}

} // namespace dyx
