/*
 * Builds an editor in dependency order and takes it down in reverse: the graphics context with its
 * back end, the window sized from it, the panel with its values, and last the image, which is
 * given the other three.
 */
#include "ui/EditorSession.h"

#include "ui/LayoutEditor.h"
#include "ui/graphics/CairoBackend.h"

namespace dyx
{

EditorSession::EditorSession(GraphicsPlugLink& delegate, std::unique_ptr<EditorWindow> window,
                             const EditorState* block, const ShowValues& showValues)
    : mWindow(std::move(window))
{
    auto backend = std::make_unique<CairoBackend>();
    // Taken before the move: the graphics context owns the back end from the next line on, and the
    // image still needs to reach it.
    mBackend = backend.get();
    mGraphics = MakeEditorGraphics(delegate, std::move(backend));
    if (block)
        mGraphics->Resize(block->width, block->height, block->scale);
    mGraphics->SetScreenScale(OpeningScreenScale(mWindow->GetExactScreenScale()));
    mWindow->SetGraphics(mGraphics.get());
    mWindow->ResizeWindow(mGraphics->WindowWidth(), mGraphics->WindowHeight());
    mGraphics->SetPlatformWindow(mWindow.get());

    LayoutEditor(mGraphics.get());
    showValues(*mGraphics);
    mImage = std::make_unique<EditorImage>(*mGraphics, *mBackend, *mWindow);
}

EditorSession::~EditorSession()
{
    mImage.reset();
    mGraphics.reset();
    mWindow.reset();
}

EditorSession::EditorState EditorSession::CurrentState() const
{
    return {mGraphics->Width(), mGraphics->Height(), mGraphics->GetDrawScale()};
}

} // namespace dyx
