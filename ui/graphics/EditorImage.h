#pragma once

#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace dyx
{

class CairoBackend;
class EditorWindow;
class IGraphics;

// The image an open editor draws into and its window shows: kept at the window's physical size
// (a new size draws everything again), drawn where the controls are dirty, and handed to the window
// as the changed area in whole pixels. On the user-interface thread; must go before the graphics
// context, back end and window it was given.
class EditorImage
{
public:
    EditorImage(IGraphics& graphics, CairoBackend& backend, EditorWindow& window);
    ~EditorImage();
    EditorImage(const EditorImage&) = delete;
    EditorImage& operator=(const EditorImage&) = delete;

    // Draws what is dirty and shows it.
    void Redraw();
    int Width() const;
    int Height() const;
    // Premultiplied ARGB; 0 outside the image.
    std::uint32_t Pixel(int x, int y) const;
    // False when the file cannot be written.
    bool WritePng(const std::string& path) const;

private:
    void MatchWindow();

    IGraphics& mGraphics;
    CairoBackend& mBackend;
    EditorWindow& mWindow;
    cairo_surface_t* mImage = nullptr;
};

} // namespace dyx
