// A full redraw of the open editor (every control drawn into the window's image) at draw scale 1
// and 2, and the display tick of an editor with nothing to draw: what an idle open editor costs.
#include "bindings/aax/DYXEditorView.h"
#include "bindings/aax/HostSimulator.h"

#include <benchmark/benchmark.h>

namespace
{

// The editor opened off screen by a host, at a draw scale.
struct OpenEditor
{
    explicit OpenEditor(float drawScale)
    {
        dyx::InstallDYXEditor(1.);
        host.Instantiate(2, 44100.);
        host.Plugin().RememberEditorState({955, 258, drawScale});
        host.OpenView(0);
        view = dynamic_cast<dyx::DYXEditorView*>(host.View());
        host.IdleView();
    }
    dyx::HostSimulator host;
    dyx::DYXEditorView* view = nullptr;
};

void BM_FullRedraw(benchmark::State& state)
{
    OpenEditor editor(static_cast<float>(state.range(0)) / 100.f);
    if (!editor.view)
    {
        state.SkipWithError("the editor did not open");
        return;
    }
    for (auto _ : state)
    {
        editor.view->RedrawAll();
        benchmark::DoNotOptimize(editor.view->Pixel(400, 100));
    }
    state.counters["pixels"] = editor.view->ImageWidth() * editor.view->ImageHeight();
}
BENCHMARK(BM_FullRedraw)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state)
{
    OpenEditor editor(1.f);
    if (!editor.view)
    {
        state.SkipWithError("the editor did not open");
        return;
    }
    for (auto _ : state)
        editor.host.IdleView();
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

} // namespace
