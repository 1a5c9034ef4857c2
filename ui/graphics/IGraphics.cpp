#include "ui/graphics/IGraphics.h"

#include "framework/DrawScale.h"
#include "ui/graphics/ScreenScale.h"

#include "ui/graphics/DecodedImage.h"
#include "ui/graphics/IBitmapControl.h"
#include "ui/graphics/IBubbleControl.h"
#include "ui/graphics/ICornerResizerControl.h"
#include "ui/resources/ResourceLookup.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

IGraphics::IGraphics(GraphicsPlugLink& delegate, int width, int height, int fps, float drawScale,
                     std::unique_ptr<DrawingBackend> backend)
    : mDelegate(delegate), mBackend(std::move(backend)), mWidth(width), mHeight(height), mFPS(fps),
      mDrawScale(drawScale), mDefaultWidth(width), mDefaultHeight(height), mDefaultDrawScale(drawScale)
{
}

IGraphics::~IGraphics() = default;

void IGraphics::SetPlatformWindow(PlatformWindow* window)
{
    mWindow = window ? window : &mNoWindow;
}

int IGraphics::WindowWidth() const
{
    return static_cast<int>(mScreenScale * std::trunc(mWidth * static_cast<double>(mDrawScale)));
}

int IGraphics::WindowHeight() const
{
    return static_cast<int>(mScreenScale * std::trunc(mHeight * static_cast<double>(mDrawScale)));
}

void IGraphics::SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
    mMinWidth = minWidth;
    mMaxWidth = maxWidth;
    mMinHeight = minHeight;
    mMaxHeight = maxHeight;
}

void IGraphics::SetScreenScale(double scale)
{
    // The last gate for every source: within the range a display has, or ignored.
    scale = LimitScreenScale(scale);
    if (scale == 0. || scale == mScreenScale)
        return;
    mScreenScale = scale;
    mWindow->ResizeWindow(WindowWidth(), WindowHeight());
    RescaleControls();
}

void IGraphics::Resize(int width, int height, float drawScale)
{
    if (mMinWidth > 0 && mMinWidth <= mMaxWidth)
        width = std::clamp(width, mMinWidth, mMaxWidth);
    if (mMinHeight > 0 && mMinHeight <= mMaxHeight)
        height = std::clamp(height, mMinHeight, mMaxHeight);
    if (!std::isfinite(drawScale))
        return;
    drawScale = std::clamp(drawScale, static_cast<float>(kMinDrawScale), static_cast<float>(kMaxDrawScale));
    if (width == mWidth && height == mHeight && drawScale == mDrawScale)
        return;
    mWidth = width;
    mHeight = height;
    mDrawScale = drawScale;
    mWindow->ResizeWindow(WindowWidth(), WindowHeight());
    mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight());
    if (mCornerResizer)
        mCornerResizer->OnRescale();
    SetAllControlsDirty();
}

void IGraphics::RescaleControls()
{
    for (auto& control : mControls)
        control->OnRescale();
    SetAllControlsDirty();
}

IControl* IGraphics::AttachControl(std::unique_ptr<IControl> control, int /*tag*/, const char* /*group*/)
{
    if (!control)
        return nullptr;
    control->SetGraphics(this);
    mControls.push_back(std::move(control));
    IControl* attached = mControls.back().get();
    attached->OnAttached();
    return attached;
}

IControl* IGraphics::AttachBackground(const char* name)
{
    return AttachControl(std::make_unique<IBitmapControl>(0.f, 0.f, LoadBitmap(name, 1, false, 0)));
}

ICornerResizerControl* IGraphics::AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize,
                                                      const IColor& color, const IColor& mouseOverColor,
                                                      const IColor& dragColor, float size)
{
    mCornerResizer = std::make_unique<ICornerResizerControl>(GetBounds(), size, color, mouseOverColor,
                                                             dragColor, mode, layoutOnResize);
    mCornerResizer->SetGraphics(this);
    return mCornerResizer.get();
}

IBubbleControl* IGraphics::AttachBubbleControl(const IText& text, const IColor& fill, const IColor& outline,
                                               float roundness)
{
    mBubble = std::make_unique<IBubbleControl>(text, fill, outline, roundness);
    mBubble->SetGraphics(this);
    return mBubble.get();
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
    if (!fontID || !fileName)
        return false;
    const std::optional<LocatedResource> font = LocateFont(fileName);
    return font && mBackend->LoadFont(fontID, font->Bytes());
}

IBitmap IGraphics::MakeHandle(const APIBitmap& image, int nStates, bool framesAreHorizontal,
                              const char* name) const
{
    const int scale = std::max(image.GetScale(), 1);
    return IBitmap(&image, image.GetWidth() / scale, image.GetHeight() / scale, nStates, framesAreHorizontal,
                   name);
}

IBitmap IGraphics::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
    if (!name)
        return IBitmap();
    const int t = targetScale > 0 ? targetScale : TargetScaleForScreen(mScreenScale);

    std::lock_guard<std::mutex> lock(mImageCacheMutex);
    mLastCandidates.clear();
    if (auto hit = mImageCache.find({name, t}); hit != mImageCache.end())
    {
        ++mImageCacheStats.hits;
        return MakeHandle(*hit->second, nStates, framesAreHorizontal, name);
    }

    std::optional<LocatedResource> found = LocateImage(name, t, &mLastCandidates);
    if (!found)
        return IBitmap();
    // Looked up at a target scale that has no image of its own, the name still ends on a scale that
    // may have been decoded already: never hold a second copy.
    if (auto hit = mImageCache.find({name, found->scale}); hit != mImageCache.end())
    {
        ++mImageCacheStats.hits;
        return MakeHandle(*hit->second, nStates, framesAreHorizontal, name);
    }

    std::optional<DecodedImage> decoded = DecodeImage(found->Bytes());
    if (!decoded)
        return IBitmap();
    std::unique_ptr<BackendImage> image = mBackend->CreateImage(*decoded);
    if (!image)
        return IBitmap();
    ++mImageCacheStats.decodes;
    auto& slot = mImageCache[{name, found->scale}];
    slot = std::make_unique<APIBitmap>(std::move(image), decoded->width, decoded->height, found->scale);
    return MakeHandle(*slot, nStates, framesAreHorizontal, name);
}

IGraphics::ImageCacheStats IGraphics::GetImageCacheStats() const
{
    std::lock_guard<std::mutex> lock(mImageCacheMutex);
    return mImageCacheStats;
}

std::vector<std::string> IGraphics::LastLookupCandidates() const
{
    std::lock_guard<std::mutex> lock(mImageCacheMutex);
    return mLastCandidates;
}

IControl* IGraphics::GetControl(int index) const
{
    return (index >= 0 && index < NControls()) ? mControls[static_cast<std::size_t>(index)].get() : nullptr;
}

void IGraphics::SetParamFromDelegate(int paramIdx, double normalisedValue)
{
    for (auto& control : mControls)
    {
        if (control->GetParamIdx() == paramIdx)
            control->SetValueFromDelegate(normalisedValue);
    }
}

void IGraphics::UpdatePeers(IControl* caller, int paramIdx, double value)
{
    for (auto& control : mControls)
    {
        if (control.get() != caller && control->GetParamIdx() == paramIdx)
            control->SetValueFromDelegate(value);
    }
}

void IGraphics::SetParamHighlight(int paramIdx, bool highlighted, int colorCode)
{
    for (auto& control : mControls)
    {
        if (control->GetParamIdx() == paramIdx)
            control->SetHighlight(highlighted, colorCode);
    }
}

void IGraphics::ShowBubbleControl(IControl* caller, float x, float y, const std::string& text,
                                  EDirection direction, const IRECT& minimumContentBounds)
{
    if (mBubble)
        mBubble->Show(caller, x, y, text, direction, minimumContentBounds);
}

IControl* IGraphics::GetMouseControl(float x, float y) const
{
    if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
        return mCornerResizer.get();
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
    {
        const IControl& control = **it;
        if (!control.IsHidden() && !control.GetIgnoreMouse() && control.IsHit(x, y))
            return it->get();
    }
    return nullptr;
}

void IGraphics::BeginGesture(int paramIdx)
{
    mGestureParam = paramIdx;
    mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::EndGesture()
{
    if (mGestureParam == kNoParameter)
        return;
    const int paramIdx = mGestureParam;
    mGestureParam = kNoParameter;
    mDelegate.EndInformHostOfParamChangeFromUI(paramIdx);
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
    if (mMouseCapture)
        return; // a second button while one is held belongs to the first press
    IControl* control = GetMouseControl(x, y);
    if (!control)
        return;
    mMouseCapture = control;
    mPressX = x;
    mPressY = y;

    const int paramIdx = control->GetParamIdx();
    if (paramIdx != kNoParameter)
    {
        if (mDelegate.OfferParamMouseDownToHost(paramIdx, HostModifierBits(mod)))
        {
            ReleaseMouseCapture();
            return;
        }
        if (mod.R)
        {
            // A context menu for the parameter would list the control's own entries; there are none.
            ReleaseMouseCapture();
            return;
        }
        BeginGesture(paramIdx);
    }
    control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
    IControl* control = mMouseCapture;
    if (!control)
        return;
    control->OnMouseUp(x, y, mod);
    ReleaseMouseCapture();
}

void IGraphics::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod)
{
    if (!mMouseCapture)
        return;
    mMouseCapture->OnMouseDrag(x, y, dx, dy, mod);
    // A held pointer goes back to where the press began, so a drag never stops at the screen's edge.
    if (mCursorHidden && mCursorLocked && !mod.touch)
        mWindow->MoveMouseCursor(mPressX, mPressY);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
    if (mMouseCapture)
        return;
    IControl* control = GetMouseControl(x, y);
    if (!control)
        return;
    if (control->GetMouseDblAsSingleClick())
    {
        OnMouseDown(x, y, mod);
        return;
    }
    mMouseCapture = control;
    mPressX = x;
    mPressY = y;
    control->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, int notches)
{
    // Less than a notch is no movement at all: nothing reaches a control or the plug-in.
    if (notches == 0)
        return;
    if (IControl* control = GetMouseControl(x, y))
        control->OnMouseWheel(x, y, mod, notches);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
    if (!mEnableMouseOver || mMouseCapture)
        return;
    IControl* control = GetMouseControl(x, y);
    if (control != mMouseOver && mMouseOver)
        mMouseOver->OnMouseOut();
    mMouseOver = control;
    if (control)
        control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
    if (mMouseOver)
        mMouseOver->OnMouseOut();
    mMouseOver = nullptr;
}

void IGraphics::ReleaseMouseCapture()
{
    EndGesture();
    if (mCursorHidden)
        HideMouseCursor(false);
    mMouseCapture = nullptr;
}

void IGraphics::HideMouseCursor(bool hide, bool lock)
{
    if (hide == mCursorHidden)
        return;
    mCursorHidden = hide;
    if (hide)
    {
        mCursorLocked = lock;
        mWindow->HideMouseCursor(true);
    }
    else
    {
        // The pointer reappears where the press began.
        if (mCursorLocked)
            mWindow->MoveMouseCursor(mPressX, mPressY);
        mWindow->HideMouseCursor(false);
        mCursorLocked = false;
    }
}

void IGraphics::SetMouseCursor(ECursor cursor)
{
    mWindow->SetMouseCursor(cursor);
}

bool IGraphics::IsDirty(IRECT& area) const
{
    IRECT dirty;
    for (const auto& control : mControls)
    {
        if (control->IsDirty())
            dirty = dirty.Union(control->GetRECT());
    }
    if (mCornerResizer && mCornerResizer->IsDirty())
        dirty = dirty.Union(mCornerResizer->GetDirtyArea());
    if (mBubble && mBubble->IsDirty())
        dirty = dirty.Union(mBubble->GetDirtyArea());
    area = dirty.Intersect(GetBounds());
    return !area.Empty();
}

void IGraphics::Draw(const IRECT& area)
{
    if (mBackend->BeginFrame(static_cast<float>(mDrawScale * mScreenScale), area))
    {
        for (auto& control : mControls)
        {
            if (!control->IsHidden() && control->GetRECT().Intersects(area))
            {
                control->Draw(*this);
                control->DrawHighlight(*this);
            }
        }
        if (mCornerResizer && !mCornerResizer->IsHidden())
            mCornerResizer->Draw(*this);
        if (mBubble)
            mBubble->Draw(*this);
        mBackend->EndFrame();
    }
    for (auto& control : mControls)
        control->ClearDirty();
    if (mCornerResizer)
        mCornerResizer->ClearDirty();
    if (mBubble)
        mBubble->ClearDirty();
}

void IGraphics::SetAllControlsDirty()
{
    for (auto& control : mControls)
        control->MarkForRedraw();
    if (mCornerResizer)
        mCornerResizer->MarkForRedraw();
    if (mBubble)
        mBubble->MarkForRedraw();
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend& blend)
{
    const APIBitmap* image = bitmap.GetAPIBitmap();
    if (!image || bitmap.N() <= 0)
        return;
    frame = std::clamp(frame, 1, bitmap.N());
    int srcX = 0;
    int srcY = 0;
    if (bitmap.GetFramesAreHorizontal())
        srcX = (frame - 1) * bitmap.W() / bitmap.N();
    else
        srcY = (frame - 1) * bitmap.H() / bitmap.N();
    const IRECT dest =
        bounds.GetCentredInside(static_cast<float>(bitmap.FW()), static_cast<float>(bitmap.FH()));
    mBackend->DrawBitmap(*image, dest, srcX, srcY, blend);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend& blend)
{
    mBackend->PathArc(cx, cy, r, 0.f, 6.2831853f);
    mBackend->PathClose();
    mBackend->PathFill(color, blend);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                             const IBlend& blend)
{
    mBackend->PathMoveTo(x1, y1);
    mBackend->PathLineTo(x2, y2);
    mBackend->PathLineTo(x3, y3);
    mBackend->PathClose();
    mBackend->PathFill(color, blend);
}

void IGraphics::OnDisplayTick()
{
    mDelegate.OnDisplayTick(*this);
    if (!mMouseCapture)
    {
        const double exact = mWindow->GetExactScreenScale();
        if (exact > 0.)
            SetScreenScale(exact);
    }
    if (mBubble)
        mBubble->Animate();
}

} // namespace dyx
