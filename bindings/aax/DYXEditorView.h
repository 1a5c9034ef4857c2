#pragma once

#include "framework/aax/AAXEditorView.h"
#include "ui/EditorSession.h"
#include "ui/PluginEditorDelegate.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace dyx
{

class AAXViewContainer;
class IPlugAAX;

// DYX's editor while the host's view is open: the graphics context with its layout, the image it
// draws into and the window that shows it. Opening applies the remembered size and scale (clamped),
// starts at the whole-number part of the screen scale and runs the layout; the first display tick
// takes the exact screen scale. Closing leaves the size and scale with the plug-in for the next
// opening and for stored states. Lives on the user-interface thread that made it.
class DYXEditorView final : public AAXEditorView
{
public:
    // `window` shows the editor; an EditorWindow of its own draws only into the image.
    DYXEditorView(IPlugAAX& plug, AAXViewContainer& container, std::unique_ptr<EditorWindow> window);
    ~DYXEditorView() override;
    DYXEditorView(const DYXEditorView&) = delete;
    DYXEditorView& operator=(const DYXEditorView&) = delete;

    // AAXEditorView
    void ProcessEvents() override;
    void OnDisplayTick() override;
    int EventFd() const override;
    EditorState GetEditorState() const override;
    AAXViewSize GetViewSize() const override;
    void ResizeEditor(const EditorState& state) override;

    IGraphics& Graphics() { return mSession.Graphics(); }
    PluginEditorDelegate& Delegate() { return mDelegate; }
    EditorWindow& Window() { return mSession.Window(); }
    // Draws what is dirty into the image and shows it (the display tick does this itself).
    void Redraw();
    // Draws every control again, as a full redraw.
    void RedrawAll();
    // The image as the window shows it: premultiplied ARGB words; its size is the window's.
    int ImageWidth() const;
    int ImageHeight() const;
    std::uint32_t Pixel(int x, int y) const;
    // Writes the image as a PNG; false when the file cannot be written.
    bool WritePng(const std::string& path) const;

private:
    void ApplyPendingResize();
    void Publish();
    void ApplyState(const EditorState& state);

    IPlugAAX& mPlug;
    AAXViewContainer& mContainer;
    const std::thread::id mThread = std::this_thread::get_id();
    PluginEditorDelegate mDelegate;
    EditorState mRemembered;
    EditorSession mSession;

    // What host threads read: the size, the draw scale and the window in pixels, published after
    // every change on the user-interface thread.
    std::atomic<std::int32_t> mWidth{0};
    std::atomic<std::int32_t> mHeight{0};
    std::atomic<float> mDrawScale{0.f};
    std::atomic<int> mViewWidth{0};
    std::atomic<int> mViewHeight{0};
    // A restore's size from another thread, taken at the next tick.
    std::mutex mPendingMutex;
    bool mResizePending = false;
    EditorState mPendingState;
};

// Installs DYX's editor as the plug-in's editor factory. A view in a host window gets an X11 child
// window; a view without one is drawn off screen. `fixedScreenScale` > 0 replaces the screen scale the
// system reports (and is the off-screen editor's screen scale; 1.0 otherwise).
void InstallDYXEditor(double fixedScreenScale = 0.);

} // namespace dyx
