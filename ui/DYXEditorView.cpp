#include "ui/DYXEditorView.h"

#include "host/aax/AAXViewContainer.h"
#include "plugin/DYX.h"
#include "ui/CairoBackend.h"
#include "ui/EditorWindow.h"
#include "ui/LayoutEditor.h"
#include "ui/X11EditorWindow.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

namespace
{

std::atomic<double> gFixedScreenScale{0.};

std::unique_ptr<AAXEditorView> MakeDYXEditorView(IPlugAAX& plug, AAXViewContainer& container)
{
    DYX* dyx = dynamic_cast<DYX*>(&plug);
    if (!dyx)
        return nullptr;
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
    return std::make_unique<DYXEditorView>(*dyx, container, std::move(window));
}

} // namespace

void InstallDYXEditor(double fixedScreenScale)
{
    gFixedScreenScale.store(LimitScreenScale(fixedScreenScale));
    SetEditorFactory(&MakeDYXEditorView);
}

DYXEditorView::DYXEditorView(DYX& plug, AAXViewContainer& container, std::unique_ptr<EditorWindow> window)
    : mPlug(plug), mContainer(container), mDelegate(plug), mWindow(std::move(window))
{
    auto backend = std::make_unique<CairoBackend>();
    mBackend = backend.get();
    mGraphics = MakeEditorGraphics(mDelegate, std::move(backend));

    const EditorState remembered = mPlug.GetRememberedEditorState();
    // A block that is not set or not the panel's (a damaged chunk) opens the editor at its own size.
    if (mPlug.IsUsableEditorState(remembered))
        mGraphics->Resize(remembered.width, remembered.height, remembered.scale);
    mGraphics->SetScreenScale(OpeningScreenScale(mWindow->GetExactScreenScale()));

    auto* x11 = dynamic_cast<X11EditorWindow*>(mWindow.get());
    if (x11)
        x11->SetGraphics(mGraphics.get());
    mWindow->ResizeWindow(mGraphics->WindowWidth(), mGraphics->WindowHeight());
    mGraphics->SetPlatformWindow(mWindow.get());

    LayoutEditor(mGraphics.get());
    mDelegate.OnUIOpen(*mGraphics);
    mImage = std::make_unique<EditorImage>(*mGraphics, *mBackend, *mWindow);

    // Only now: the opening size is the host's own answer to GetViewSize, not a request.
    // Every resize passes here (corner, double-click, restore): host threads see the new size before
    // the host is asked for it.
    mDelegate.SetHostResizeHandler(
        [this](int width, int height)
        {
            Publish();
            mContainer.SetViewSize({width, height});
        });
    mDelegate.SetHostMouseDownHandler([&container](const std::string& id, int modifiers)
                                      { return container.HandleParameterMouseDown(id.c_str(), modifiers); });
    Publish();
    Redraw();
    if (x11)
        x11->Map();
}

DYXEditorView::~DYXEditorView()
{
    mPlug.RememberEditorState({mGraphics->Width(), mGraphics->Height(), mGraphics->GetDrawScale()});
    // The image first, then the graphics context and its back end, then the window they use.
    mImage.reset();
    mGraphics.reset();
    mWindow.reset();
}

void DYXEditorView::Publish()
{
    mWidth.store(mGraphics->Width());
    mHeight.store(mGraphics->Height());
    mDrawScale.store(mGraphics->GetDrawScale());
    mViewWidth.store(mGraphics->WindowWidth());
    mViewHeight.store(mGraphics->WindowHeight());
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
    mGraphics->Resize(state.width, state.height, state.scale);
    mGraphics->RescaleControls();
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
    mWindow->ProcessEvents(*mGraphics);
    Publish();
}

int DYXEditorView::EventFd() const
{
    return mWindow->EventFd();
}

void DYXEditorView::OnDisplayTick()
{
    ApplyPendingResize();
    const double screenScale = mGraphics->GetScreenScale();
    mGraphics->OnDisplayTick();
    // A new screen scale resizes the editor's own window; the host's window must follow it too, or
    // it would cut the editor off (or leave a border) on a display of another density.
    if (mGraphics->GetScreenScale() != screenScale)
        mContainer.SetViewSize({mGraphics->WindowWidth(), mGraphics->WindowHeight()});
    Publish();
    Redraw();
}

void DYXEditorView::Redraw()
{
    mImage->Redraw();
}

void DYXEditorView::RedrawAll()
{
    mGraphics->SetAllControlsDirty();
    Redraw();
}

int DYXEditorView::ImageWidth() const
{
    return mImage->Width();
}

int DYXEditorView::ImageHeight() const
{
    return mImage->Height();
}

std::uint32_t DYXEditorView::Pixel(int x, int y) const
{
    return mImage->Pixel(x, y);
}

bool DYXEditorView::WritePng(const std::string& path) const
{
    return mImage->WritePng(path);
}

} // namespace dyx
