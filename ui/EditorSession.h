#pragma once

#include "framework/IEditorDelegate.h"
#include "ui/graphics/EditorImage.h"
#include "ui/graphics/EditorWindow.h"
#include "ui/graphics/IGraphics.h"

#include <functional>
#include <memory>

namespace dyx
{

class CairoBackend;
class GraphicsPlugLink;

// One open editor, whoever opened it (the host's view, an LV2 user interface, a picture): the
// graphics context with DYX's layout and its Cairo back end, the window it shows in (an X11 window,
// or none: then only the image), and the image the window is painted from. Opening and closing are
// written here once. On the user-interface thread.
class EditorSession
{
public:
    using EditorState = IEditorDelegate::EditorState;
    // Gives every control its value as the editor opens.
    using ShowValues = std::function<void(IGraphics&)>;

    // Opens the editor for `delegate` in `window`: at `block` when one is given (the caller has
    // judged it usable), else at the panel's own size; at the whole-number part of the window's
    // screen scale (the first display tick takes the exact one).
    EditorSession(GraphicsPlugLink& delegate, std::unique_ptr<EditorWindow> window, const EditorState* block,
                  const ShowValues& showValues);
    // The image goes first, then the graphics context and its back end, then the window they use.
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    IGraphics& Graphics() { return *mGraphics; }
    const IGraphics& Graphics() const { return *mGraphics; }
    EditorWindow& Window() { return *mWindow; }
    const EditorWindow& Window() const { return *mWindow; }
    EditorImage& Image() { return *mImage; }
    const EditorImage& Image() const { return *mImage; }
    // The editor's size and scale as a stored state keeps them.
    EditorState CurrentState() const;

private:
    std::unique_ptr<EditorWindow> mWindow;
    CairoBackend* mBackend = nullptr; // owned by mGraphics
    std::unique_ptr<IGraphics> mGraphics;
    std::unique_ptr<EditorImage> mImage;
};

} // namespace dyx
