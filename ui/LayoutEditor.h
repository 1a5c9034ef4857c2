#pragma once

#include "ui/graphics/DrawingBackend.h"
#include "ui/graphics/IGraphics.h"

#include <memory>

namespace dyx
{

class GraphicsPlugLink;

// The editor of DYX: 955 x 258 logical units, 60 frames per second, draw scale 1.0, sizes limited
// as the configuration says. Drawing goes through `backend`.
std::unique_ptr<IGraphics> MakeEditorGraphics(GraphicsPlugLink& delegate,
                                              std::unique_ptr<DrawingBackend> backend);

// Attaches everything the front panel shows, once per new editor: the corner handle, the background,
// mouse-over and multi-touch, the value bubble, the font and the sixteen controls in drawing order.
void LayoutEditor(IGraphics* pGraphics);

} // namespace dyx
