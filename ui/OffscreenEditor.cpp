/*
 * Runs an editor session on a window object that has just a screen scale, and passes drawing,
 * pixel reads and PNG writing on to the session's image.
 */
#include "ui/OffscreenEditor.h"

#include "framework/IPlugInstance.h"

namespace dyx
{

// The delegate is declared before the session and so is built first and destroyed last; the
// session's constructor already calls back into it through the lambda.
OffscreenEditor::OffscreenEditor(IPlugInstance& plug, double screenScale)
    : mDelegate(plug), mSession(mDelegate, std::make_unique<EditorWindow>(screenScale), nullptr,
                                [this](IGraphics& graphics) { mDelegate.OnUIOpen(graphics); })
{
    // A picture has no display tick to take the exact scale from: it is taken at once.
    mSession.Graphics().SetScreenScale(screenScale);
    mSession.Image().Redraw();
}

void OffscreenEditor::Draw()
{
    mSession.Image().Redraw();
}

void OffscreenEditor::DrawAll()
{
    // Marking the controls dirty first makes the redraw cover them even when nothing has changed.
    mSession.Graphics().SetAllControlsDirty();
    mSession.Image().Redraw();
}

int OffscreenEditor::PixelWidth() const
{
    return mSession.Image().Width();
}

int OffscreenEditor::PixelHeight() const
{
    return mSession.Image().Height();
}

std::uint32_t OffscreenEditor::Pixel(int x, int y) const
{
    return mSession.Image().Pixel(x, y);
}

bool OffscreenEditor::WritePng(const std::string& path) const
{
    return mSession.Image().WritePng(path);
}

} // namespace dyx
