#include "bindings/aax/DYXEditorView.h"

#include "framework/aax/AAXHostParameter.h"
#include "framework/aax/AAXViewContainer.h"
#include "framework/aax/IPlugAAX.h"
#include "ui/graphics/EditorWindow.h"
#include "ui/graphics/X11EditorWindow.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

namespace
{

std::atomic<double> gFixedScreenScale{0.};

std::unique_ptr<AAXEditorView> MakeDYXEditorView(IPlugAAX& plug, AAXViewContainer& container)
{
    const double fixed = gFixedScreenScale.load();
    std::unique_ptr<EditorWindow> window;
    if (const std::uintptr_t parent = container.GetNativeParent())
    {
        window = X11EditorWindow::Open(static_cast<unsigned long>(parent), fixed);
        if (!window)
            return nullptr;
    }
    else
    {
        window = std::make_unique<EditorWindow>(fixed > 0. ? fixed : 1.);
    }
    return std::make_unique<DYXEditorView>(plug, container, std::move(window));
}

} // namespace

void InstallDYXEditor(double fixedScreenScale)
{
    gFixedScreenScale.store(LimitScreenScale(fixedScreenScale));
    SetEditorFactory(&MakeDYXEditorView);
}

namespace
{

// The remembered block, where it can size the editor: one that is not set or not the panel's (a
// damaged chunk) opens the editor at its own size.
const AAXEditorView::EditorState* UsableBlock(const IPlugAAX& plug, AAXEditorView::EditorState& remembered)
{
    remembered = plug.GetRememberedEditorState();
    return plug.IsUsableEditorState(remembered) ? &remembered : nullptr;
}

} // namespace

DYXEditorView::DYXEditorView(IPlugAAX& plug, AAXViewContainer& container,
                             std::unique_ptr<EditorWindow> window)
    : mPlug(plug), mContainer(container), mDelegate(plug),
      mSession(mDelegate, std::move(window), UsableBlock(plug, mRemembered),
               [this](IGraphics& graphics) { mDelegate.OnUIOpen(graphics); })
{
    // Only now: the opening size is the host's own answer to GetViewSize, not a request.
    // Every resize passes here (corner, double-click, restore): host threads see the new size before
    // the host is asked for it.
    mDelegate.SetHostResizeHandler(
        [this](int width, int height)
        {
            Publish();
            mContainer.SetViewSize({width, height});
        });
    mDelegate.SetHostMouseDownHandler(
        [&container](int paramIdx, int modifiers)
        { return container.HandleParameterMouseDown(AAXParameterID(paramIdx).c_str(), modifiers); });
    Publish();
    Redraw();
    mSession.Window().Map();
}

DYXEditorView::~DYXEditorView()
{
    mPlug.RememberEditorState(mSession.CurrentState());
}

void DYXEditorView::Publish()
{
    mWidth.store(mSession.Graphics().Width());
    mHeight.store(mSession.Graphics().Height());
    mDrawScale.store(mSession.Graphics().GetDrawScale());
    mViewWidth.store(mSession.Graphics().WindowWidth());
    mViewHeight.store(mSession.Graphics().WindowHeight());
}

AAXEditorView::EditorState DYXEditorView::GetEditorState() const
{
    return {mWidth.load(), mHeight.load(), mDrawScale.load()};
}

AAXViewSize DYXEditorView::GetViewSize() const
{
    return {mViewWidth.load(), mViewHeight.load()};
}

void DYXEditorView::ApplyState(const EditorState& state)
{
    mSession.Graphics().Resize(state.width, state.height, state.scale);
    mSession.Graphics().RescaleControls();
    Publish();
}

void DYXEditorView::ResizeEditor(const EditorState& state)
{
    if (std::this_thread::get_id() == mThread)
    {
        ApplyState(state);
        return;
    }
    std::lock_guard<std::mutex> lock(mPendingMutex);
    mPendingState = state;
    mResizePending = true;
}

void DYXEditorView::ApplyPendingResize()
{
    EditorState state;
    {
        std::lock_guard<std::mutex> lock(mPendingMutex);
        if (!mResizePending)
            return;
        mResizePending = false;
        state = mPendingState;
    }
    ApplyState(state);
}

void DYXEditorView::ProcessEvents()
{
    mSession.Window().ProcessEvents(mSession.Graphics());
    Publish();
}

int DYXEditorView::EventFd() const
{
    return mSession.Window().EventFd();
}

void DYXEditorView::OnDisplayTick()
{
    ApplyPendingResize();
    const double screenScale = mSession.Graphics().GetScreenScale();
    mSession.Graphics().OnDisplayTick();
    // A new screen scale resizes the editor's own window; the host's window must follow it too, or
    // it would cut the editor off (or leave a border) on a display of another density.
    if (mSession.Graphics().GetScreenScale() != screenScale)
        mContainer.SetViewSize({mSession.Graphics().WindowWidth(), mSession.Graphics().WindowHeight()});
    Publish();
    Redraw();
}

void DYXEditorView::Redraw()
{
    mSession.Image().Redraw();
}

void DYXEditorView::RedrawAll()
{
    mSession.Graphics().SetAllControlsDirty();
    Redraw();
}

int DYXEditorView::ImageWidth() const
{
    return mSession.Image().Width();
}

int DYXEditorView::ImageHeight() const
{
    return mSession.Image().Height();
}

std::uint32_t DYXEditorView::Pixel(int x, int y) const
{
    return mSession.Image().Pixel(x, y);
}

bool DYXEditorView::WritePng(const std::string& path) const
{
    return mSession.Image().WritePng(path);
}

} // namespace dyx
