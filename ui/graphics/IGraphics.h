#pragma once

#include "ui/graphics/DrawingBackend.h"
#include "ui/graphics/GraphicsPlugLink.h"
#include "ui/graphics/IBitmap.h"
#include "ui/graphics/IColor.h"
#include "ui/graphics/IControl.h"
#include "ui/graphics/IMouseMod.h"
#include "ui/graphics/IRECT.h"
#include "ui/graphics/IText.h"
#include "ui/graphics/PlatformWindow.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dyx
{

class IBubbleControl;
class ICornerResizerControl;

enum class EDirection
{
    Vertical,
    Horizontal,
};

// How the corner handle resizes: by scaling the drawing, the logical canvas keeping its size (the
// only way an editor of fixed artwork can grow).
enum class EUIResizerMode
{
    Scale,
};

// Whole notches of a wheel movement in the system's units (120 per notch), truncated toward zero.
constexpr int WheelNotches(int systemDelta)
{
    return systemDelta / 120;
}

// One editor: its controls in attachment order (drawn in that order, the last on top), the mouse
// routing with its capture, the dirty flags and the draw pass, the one value bubble, the display tick,
// the draw and screen scales, and the images and fonts it loaded. Platform-free: pixels come from the
// drawing back end, windows from a PlatformWindow. Everything runs on the user-interface thread, except
// that LoadBitmap may be called from any thread.
class IGraphics
{
public:
    // Sizes in logical units; frames per second of the display tick; initial draw scale.
    IGraphics(GraphicsPlugLink& delegate, int width, int height, int fps, float drawScale,
              std::unique_ptr<DrawingBackend> backend);
    ~IGraphics();
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    GraphicsPlugLink& GetDelegate() const { return mDelegate; }
    DrawingBackend& GetBackend() const { return *mBackend; }
    // The window the editor is shown in; nullptr (the default) when drawn off screen.
    void SetPlatformWindow(PlatformWindow* window);

    // Geometry
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int FPS() const { return mFPS; }
    float GetDrawScale() const { return mDrawScale; }
    double GetScreenScale() const { return mScreenScale; }
    IRECT GetBounds() const { return {0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)}; }
    // The window in physical pixels: trunc(screen scale x trunc(logical x draw scale)).
    int WindowWidth() const;
    int WindowHeight() const;
    // Limits for the logical size a resize may ask for; none until set.
    void SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight);
    // Takes a new screen scale: the window follows and every bitmap control fetches its image again.
    void SetScreenScale(double scale);
    // Size limited to the constraints, draw scale to 0.5..2. When anything changes the window and
    // the host follow, the corner handle moves to the new corner and everything is redrawn.
    void Resize(int width, int height, float drawScale);
    // The size and scale the editor was made with.
    void ResizeToDefault() { Resize(mDefaultWidth, mDefaultHeight, mDefaultDrawScale); }
    // After a corner resize: every control fetches its image for the new scale.
    void RescaleControls();

    // Building the editor
    IControl* AttachControl(std::unique_ptr<IControl> control, int tag = -1, const char* group = "");
    IControl* AttachBackground(const char* name);
    ICornerResizerControl* AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                                               const IColor& mouseOverColor, const IColor& dragColor,
                                               float size);
    IBubbleControl* AttachBubbleControl(const IText& text = IText(), const IColor& fill = COLOR_WHITE,
                                        const IColor& outline = COLOR_BLACK, float roundness = 5.f);
    void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
    // Multi-touch takes effect only where a digitizer reports several contacts; X11 windows here get
    // pointer events alone, so there is nothing to switch.
    void EnableMultiTouch(bool /*enable*/) {}
    bool MouseOverEnabled() const { return mEnableMouseOver; }

    // Registers the font found under `fileName` as `fontID`; false when nothing was found.
    bool LoadFont(const char* fontID, const char* fileName);
    // An image by the name asked for, at target scale `targetScale` (0: from the screen scale). The
    // empty handle when it cannot be found, has no image extension or does not decode.
    IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false,
                       int targetScale = 0);
    // Decodes and cache hits so far, and the candidates the last lookup tried (for inspection).
    struct ImageCacheStats
    {
        int decodes = 0;
        int hits = 0;
    };
    ImageCacheStats GetImageCacheStats() const;
    std::vector<std::string> LastLookupCandidates() const;

    int NControls() const { return static_cast<int>(mControls.size()); }
    IControl* GetControl(int index) const;
    ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
    IBubbleControl* GetBubbleControl() const { return mBubble.get(); }

    // Values
    // Every control bound to the parameter takes the value as one from the plug-in's side.
    void SetParamFromDelegate(int paramIdx, double normalisedValue);
    // Every control of the parameter other than the caller takes the caller's value.
    void UpdatePeers(IControl* caller, int paramIdx, double value);
    void SetParamHighlight(int paramIdx, bool highlighted, int colorCode);
    void ShowBubbleControl(IControl* caller, float x, float y, const std::string& text, EDirection direction,
                           const IRECT& minimumContentBounds);

    // Mouse, in logical units, as the window reports it
    void OnMouseDown(float x, float y, const IMouseMod& mod);
    void OnMouseUp(float x, float y, const IMouseMod& mod);
    void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod);
    void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    void OnMouseWheel(float x, float y, const IMouseMod& mod, int notches);
    void OnMouseOver(float x, float y, const IMouseMod& mod);
    void OnMouseOut();
    // The topmost visible control that takes the mouse at (x, y), the corner handle first; or nullptr.
    IControl* GetMouseControl(float x, float y) const;
    IControl* GetCapturedControl() const { return mMouseCapture; }
    // Ends a press early: a gesture still open ends and a hidden cursor is shown again.
    void ReleaseMouseCapture();
    // Hides the pointer and, with `lock`, holds it at the press position until it is shown again.
    void HideMouseCursor(bool hide, bool lock = true);
    bool IsCursorHidden() const { return mCursorHidden; }
    void SetMouseCursor(ECursor cursor);

    // Drawing
    // True when something must be drawn; `area` is the union of what changed.
    bool IsDirty(IRECT& area) const;
    // Draws every visible control that meets `area`, in order, onto the back end's target, then the
    // corner handle and the bubble; afterwards nothing is dirty.
    void Draw(const IRECT& area);
    void SetAllControlsDirty();
    // Frame `frame` (1-based) of `bitmap`, at its frame size, centred in `bounds`.
    void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend& blend);
    void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend& blend = IBlend());
    void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                      const IBlend& blend = IBlend());

    // Once per display refresh on the user-interface thread: the delegate's pending values and the
    // meter reading, the screen scale (while no press is in progress) and the bubble's animation.
    void OnDisplayTick();

private:
    using CacheKey = std::pair<std::string, int>;
    IBitmap MakeHandle(const APIBitmap& image, int nStates, bool framesAreHorizontal, const char* name) const;
    void BeginGesture(int paramIdx);
    void EndGesture();

    GraphicsPlugLink& mDelegate;
    std::unique_ptr<DrawingBackend> mBackend;
    PlatformWindow mNoWindow;
    PlatformWindow* mWindow = &mNoWindow;

    int mWidth;
    int mHeight;
    int mFPS;
    float mDrawScale;
    double mScreenScale = 1.;
    const int mDefaultWidth;
    const int mDefaultHeight;
    const float mDefaultDrawScale;
    int mMinWidth = 0;
    int mMaxWidth = 0;
    int mMinHeight = 0;
    int mMaxHeight = 0;

    std::vector<std::unique_ptr<IControl>> mControls;
    std::unique_ptr<ICornerResizerControl> mCornerResizer;
    std::unique_ptr<IBubbleControl> mBubble;
    bool mEnableMouseOver = false;

    IControl* mMouseCapture = nullptr;
    IControl* mMouseOver = nullptr;
    int mGestureParam = kNoParameter;
    bool mCursorHidden = false;
    bool mCursorLocked = false;
    float mPressX = 0.f;
    float mPressY = 0.f;

    // The decoded images live here until the editor goes; handles point into it.
    mutable std::mutex mImageCacheMutex;
    std::map<CacheKey, std::unique_ptr<APIBitmap>> mImageCache;
    ImageCacheStats mImageCacheStats;
    std::vector<std::string> mLastCandidates;
};

} // namespace dyx
