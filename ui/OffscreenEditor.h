#pragma once

#include "ui/IGraphics.h"
#include "ui/PluginEditorDelegate.h"

#include <cstdint>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace dyx
{

class CairoBackend;
class DYX;

// DYX's editor without a window: the graphics context with its layout, drawing into an image of the
// window's physical size. Used for pictures of the editor and by tests; a window shows the same
// IGraphics by giving the back end its own surface.
class OffscreenEditor
{
public:
    // Opens the editor on `plug` at the screen scale given (dots per inch / 96).
    explicit OffscreenEditor(DYX& plug, double screenScale = 1.);
    ~OffscreenEditor();
    OffscreenEditor(const OffscreenEditor&) = delete;
    OffscreenEditor& operator=(const OffscreenEditor&) = delete;

    IGraphics& Graphics() { return *mGraphics; }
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
    void MatchImageToWindow();

    PluginEditorDelegate mDelegate;
    CairoBackend* mBackend = nullptr; // owned by mGraphics
    std::unique_ptr<IGraphics> mGraphics;
    cairo_surface_t* mImage = nullptr;
};

} // namespace dyx
