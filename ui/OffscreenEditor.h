#pragma once

#include "ui/EditorSession.h"
#include "ui/PluginEditorDelegate.h"

#include <cstdint>
#include <memory>
#include <string>

namespace dyx
{

class IPlugInstance;

// DYX's editor without a window: an editor session drawing only into its image, at exactly the screen
// scale given. Used for pictures of the editor and by tests.
class OffscreenEditor
{
public:
    // Opens the editor on `plug` at the screen scale given (dots per inch / 96).
    explicit OffscreenEditor(IPlugInstance& plug, double screenScale = 1.);
    OffscreenEditor(const OffscreenEditor&) = delete;
    OffscreenEditor& operator=(const OffscreenEditor&) = delete;

    IGraphics& Graphics() { return mSession.Graphics(); }
    PluginEditorDelegate& Delegate() { return mDelegate; }

    // Draws what changed since the last call (everything after a resize) into the image.
    void Draw();
    // Draws every control again.
    void DrawAll();
    // The image: premultiplied ARGB words, row by row.
    int PixelWidth() const;
    int PixelHeight() const;
    std::uint32_t Pixel(int x, int y) const;
    // Writes the image as a PNG; false when the file cannot be written.
    bool WritePng(const std::string& path) const;

private:
    PluginEditorDelegate mDelegate;
    EditorSession mSession;
};

} // namespace dyx
