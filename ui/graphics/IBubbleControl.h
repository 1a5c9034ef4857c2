#pragma once

#include "ui/graphics/IControl.h"
#include "ui/graphics/IGraphics.h"
#include "ui/graphics/IText.h"

#include <string>

namespace dyx
{

// The editor's one value bubble: a rounded box with a pointer toward an anchor, showing a control's
// value while the user changes it. It fades in, stays while its control holds the mouse (and a moment
// longer, so that a wheel turn can be read), and fades out.
class IBubbleControl : public IControl
{
public:
    enum class EState
    {
        Hidden,
        Appearing,
        Shown,
        Disappearing,
    };

    // Display ticks of each fade, and of the stay after the control lets go.
    static constexpr int kFadeTicks = 6;
    static constexpr int kLingerTicks = 20;
    // The pointer's length and half its base.
    static constexpr float kArrowSize = 6.f;
    // Space between the text and the box.
    static constexpr float kTextPadding = 5.f;

    IBubbleControl(const IText& text, const IColor& fill, const IColor& outline, float roundness);

    void Show(IControl* caller, float x, float y, const std::string& text, EDirection direction,
              const IRECT& minimumContentBounds);
    void Draw(IGraphics& g) override;
    // One display tick of the animation.
    void Animate();

    EState GetState() const { return mState; }
    const std::string& GetText() const { return mText; }
    IControl* GetCaller() const { return mCaller; }
    // The box (without the pointer) as it is drawn now; its pointer touches the anchor.
    const IRECT& GetBubbleRECT() const { return mBubbleRECT; }
    bool IsBelowAnchor() const { return mBelow; }
    float GetOpacity() const { return static_cast<float>(mProgress) / kFadeTicks; }
    // What must be redrawn: where the bubble was last drawn and where it is now.
    IRECT GetDirtyArea() const { return mDrawnArea.Union(mVisibleArea); }

private:
    void Layout(IGraphics& g);
    void TraceOutline(DrawingBackend& b) const;

    IText mTextStyle;
    IColor mFill;
    IColor mOutline;
    float mRoundness;

    IControl* mCaller = nullptr;
    std::string mText;
    float mAnchorX = 0.f;
    float mAnchorY = 0.f;
    EDirection mDirection = EDirection::Vertical;
    IRECT mMinimumContent;
    IRECT mBubbleRECT;
    bool mBelow = false;
    IRECT mVisibleArea;
    IRECT mDrawnArea;

    EState mState = EState::Hidden;
    int mProgress = 0;
    int mLinger = 0;
};

} // namespace dyx
