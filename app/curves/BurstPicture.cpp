/*
 * Draws one burst trace as two panels: the moment the tone starts, over 10 ms, and the moment it
 * stops, over a second. WriteBurstPicture works out one vertical scale from the whole trace, so
 * that depths compare across the panels. For each panel it then cuts out a stretch with Window,
 * draws it with DrawWindow and adds a marker and a title. The panels count time from the tone's
 * start or end while the trace is indexed by frame; Window converts between the two.
 */
#include "app/curves/CurveMeasurements.h"
#include "app/curves/CurvePictures.h"
#include "app/curves/PictureFrame.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

namespace
{

// The two windows, in ms from the tone's start and from its end.
constexpr double kAttackFrom = -1.;
constexpr double kAttackTo = 9.;
constexpr double kReleaseFrom = -20.;
// The trace runs 1.6 s and the tone ends at 0.55 s, which leaves 1050 ms, enough to fill this
// window.
constexpr double kReleaseTo = 980.;

// The samples from `fromMs` to `toMs` after the frame `origin`, in ms from it.
PlotSeries Window(const BurstTrace& trace, double origin, double fromMs, double toMs)
{
    PlotSeries series;
    const double msPerFrame = 1000. / trace.sampleRate;
    for (std::size_t i = 0; i < trace.reductionDb.size(); ++i)
    {
        // At 48 kHz the tone starts at frame 2400, so frame 2448 comes out as 1 ms and frame 2352
        // as -1 ms.
        const double ms = (static_cast<double>(i) - origin) * msPerFrame;
        if (ms < fromMs || ms > toMs)
            continue;
        series.xs.push_back(ms);
        series.ys.push_back(trace.reductionDb[i]);
    }
    return series;
}

void DrawMarker(cairo_t* cr, const PlotPanel& panel, double ms, const std::string& text)
{
    DrawLine(cr, panel, {{ms, ms}, {panel.vertical.from, panel.vertical.to}}, kPlotTextColour, 1., 4.);
    SetColour(cr, kPlotTextColour);
    cairo_set_font_size(cr, 11.);
    DrawText(cr, text, panel.X(ms) + 5., panel.y + panel.height - 8., 0.);
}

void DrawWindow(cairo_t* cr, const PlotPanel& panel, const PlotSeries& series, double reductionStep,
                double toneFrom, double toneTo, const std::string& axisName)
{
    const double span = panel.horizontal.to - panel.horizontal.from;
    const double step = NiceStep(span, 10);
    // Ticks start at the first multiple of the step inside the panel: from -20 with a step of 100,
    // that is 0.
    const std::vector<double> ticks =
        TicksBetween(std::ceil(panel.horizontal.from / step) * step, panel.horizontal.to, step);
    // Painted first, so that the grid and the curve stay visible over it.
    DrawBand(cr, panel, toneFrom, toneTo, kPlotInputColour, 0.18);
    DrawGrid(cr, panel, reductionStep, ticks, "gain reduction (dB)");
    DrawHorizontalLabels(cr, panel, ticks, NumberLabels(ticks, step), axisName);
    DrawArea(cr, panel, series, 0., kPlotReductionColour, 0.25);
    DrawLine(cr, panel, series, kPlotReductionColour, 1.8);
}

} // namespace

void WriteBurstPicture(const BurstTrace& trace, const CurveSettings& settings, const std::string& path,
                       const std::string& displayName)
{
    const PlotImage image(kCurvePictureWidth, kCurvePictureHeight);
    cairo_t* cr = image.Context();
    const PictureFrame frame(image,
                             "Attack and release: a " + FormatNumber(BurstTrace::kToneDb, 0) +
                                 " dBFS 1 kHz tone for " + FormatNumber(BurstTrace::kLength * 1000., 0) +
                                 " ms",
                             settings);

    // Reductions are negative dB, so the deepest is the minimum; the trace must not be empty, as
    // the result is dereferenced.
    const double strongest = *std::min_element(trace.reductionDb.begin(), trace.reductionDb.end());
    double step = 1.;
    const double floor = ReductionFloor(strongest, step);
    const double onset = BurstTrace::kOnset * trace.sampleRate;
    const double end = (BurstTrace::kOnset + BurstTrace::kLength) * trace.sampleRate;

    const PlotPanel attack = frame.Left({kAttackFrom, kAttackTo}, {floor, 0.});
    DrawWindow(cr, attack, Window(trace, onset, kAttackFrom, kAttackTo), step, 0., kAttackTo,
               "time from the tone's start (ms)");
    // The marker stands at the attack setting copied into the trace, not at a time measured from
    // the curve.
    DrawMarker(cr, attack, trace.attackMs, "Attack " + FormatNumber(trace.attackMs, 2) + " ms");
    DrawPanelTitle(cr, attack, "the tone starts: attack");

    const PlotPanel release = frame.Right({kReleaseFrom, kReleaseTo}, {floor, 0.});
    DrawWindow(cr, release, Window(trace, end, kReleaseFrom, kReleaseTo), step, kReleaseFrom, 0.,
               "time from the tone's end (ms)");
    DrawMarker(cr, release, trace.releaseMs, "Release " + FormatNumber(trace.releaseMs, 0) + " ms");
    DrawPanelTitle(cr, release, "the tone stops: release");

    double legendX = PictureFrame::kLegendX;
    DrawLegendEntry(cr, legendX, PictureFrame::kLegendY, kPlotReductionColour,
                    "gain reduction of every sample");
    DrawLegendEntry(cr, legendX, PictureFrame::kLegendY, kPlotInputColour, "shaded: the tone is on");
    image.WritePng(path, displayName);
}

} // namespace dyx
