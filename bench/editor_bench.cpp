// One full frame of the whole editor (background, sixteen controls, corner handle) drawn by the
// Cairo back end into an image of the window's size, at draw scale 1 (955 x 258 pixels) and 2
// (1910 x 516). The peer in the same run is the background alone, one image into the same image:
// the frame's cost as a multiple of the least any drawing of this panel must do.

#include "plugin/DYX.h"
#include "ui/OffscreenEditor.h"
#include "ui/graphics/ICornerResizerControl.h"

#include <benchmark/benchmark.h>

namespace
{

void BM_EditorFullFrame(benchmark::State& state)
{
    dyx::DYX plug;
    dyx::OffscreenEditor editor(plug);
    editor.Graphics().Resize(955, 258, static_cast<float>(state.range(0)));
    editor.DrawAll();
    for (auto _ : state)
    {
        editor.DrawAll();
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = static_cast<double>(editor.PixelWidth()) * editor.PixelHeight();
}
BENCHMARK(BM_EditorFullFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_BackgroundOnly(benchmark::State& state)
{
    dyx::DYX plug;
    dyx::OffscreenEditor editor(plug);
    dyx::IGraphics& g = editor.Graphics();
    g.Resize(955, 258, static_cast<float>(state.range(0)));
    editor.DrawAll();
    // Everything but the background hidden: the same pass draws one image.
    for (int i = 1; i < g.NControls(); ++i)
        g.GetControl(i)->Hide(true);
    g.GetCornerResizer()->Hide(true);
    for (auto _ : state)
    {
        editor.DrawAll();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BackgroundOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
