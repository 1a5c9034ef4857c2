/*
 * Turns the per-window measurements of a LevelTrack into a PNG of two stacked panels. The track's
 * mean squares and gain reductions are first merged to at most one point per pixel column, and the
 * merged points then set the vertical ranges. Grids are painted next, curves over them, and the
 * title and legend last, because Cairo paints each shape over what is already there.
 */
#include "app/plots/LevelPlot.h"

#include "app/plots/LevelTrack.h"
#include "app/plots/PlotDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dyx
{

namespace
{

// Less margins and gap, 1096 x 564 pixels remain for plotting: 327.12 high for the levels and
// 236.88 for the gain reduction.
constexpr int kWidth = 1200;
constexpr int kHeight = 720;
constexpr double kLeft = 80.;
constexpr double kRight = 24.;
constexpr double kTop = 56.;
constexpr double kBottom = 56.;
constexpr double kPanelGap = 44.;
constexpr double kLevelShare = 0.58; // of the height both panels share
constexpr double kFloorDb = -60.;

// One value per plotted point: windows are merged when there are more of them than pixels.
PlotSeries MergeLevels(const std::vector<double>& meanSquare, const LevelTrack& track, int columns)
{
    PlotSeries series;
    const int windows = static_cast<int>(meanSquare.size());
    const int bins = std::min(windows, columns);
    for (int b = 0; b < bins; ++b)
    {
        // The product is widened to 64 bits before the division. With 3000 windows in 1096 bins,
        // bin 0 takes windows 0 and 1 and bin 1 takes 2 to 4. There are never more bins than
        // windows, so no bin is empty and the mean below never divides by zero.
        const int first = static_cast<int>(static_cast<std::int64_t>(b) * windows / bins);
        const int last = static_cast<int>(static_cast<std::int64_t>(b + 1) * windows / bins);
        double sum = 0.;
        for (int w = first; w < last; ++w)
            sum += meanSquare[static_cast<std::size_t>(w)];
        const double ms = sum / (last - first);
        // The point sits at the middle of its bin: windows 2 to 4 of 480 frames at 48000 Hz give
        // 3.5 * 480 / 48000 = 0.035 s.
        series.xs.push_back((first + last) * 0.5 * track.WindowFrames() / track.SampleRate());
        series.ys.push_back(ms > 0. ? std::max(10. * std::log10(ms), kFloorDb) : kFloorDb);
    }
    return series;
}

PlotSeries MergeReduction(const std::vector<double>& reduction, const LevelTrack& track, int columns)
{
    PlotSeries series;
    const int windows = static_cast<int>(reduction.size());
    const int bins = std::min(windows, columns);
    for (int b = 0; b < bins; ++b)
    {
        const int first = static_cast<int>(static_cast<std::int64_t>(b) * windows / bins);
        const int last = static_cast<int>(static_cast<std::int64_t>(b + 1) * windows / bins);
        // Reductions count downwards from 0, so the minimum is the strongest. A mean would flatten
        // a short dip.
        double strongest = 0.;
        for (int w = first; w < last; ++w)
            strongest = std::min(strongest, reduction[static_cast<std::size_t>(w)]);
        series.xs.push_back((first + last) * 0.5 * track.WindowFrames() / track.SampleRate());
        series.ys.push_back(strongest);
    }
    return series;
}

void DrawLevelPlot(const LevelTrack& track, const std::string& title, const std::string& path,
                   const std::string& displayName)
{
    const PlotImage image(kWidth, kHeight);
    cairo_t* cr = image.Context();

    const double plotHeight = kHeight - kTop - kBottom - kPanelGap;
    const double plotWidth = kWidth - kLeft - kRight;
    const int columns = static_cast<int>(plotWidth);

    const PlotSeries input = MergeLevels(track.InputMeanSquare(), track, columns);
    const PlotSeries output = MergeLevels(track.OutputMeanSquare(), track, columns);
    const PlotSeries reduction = MergeReduction(track.GainReductionDb(), track, columns);

    double loudest = kFloorDb;
    for (const PlotSeries* s : {&input, &output})
        for (double v : s->ys)
            loudest = std::max(loudest, v);
    double strongest = 0.;
    for (double v : reduction.ys)
        strongest = std::min(strongest, v);

    // An empty track still needs an axis of non-zero length, as PlotAxis::Fraction divides by it.
    const double duration = track.Seconds() > 0. ? track.Seconds() : 1.;
    const PlotAxis time{0., duration};
    // A loudest point of 1.5 dB gives a top of 6, one of -3 gives 0. Multiples of 6 let the 6 dB
    // grid land on both the top and the floor.
    const double levelTop = std::clamp(std::ceil(loudest / 6.) * 6., 0., 24.);
    const PlotPanel levels{kLeft, kTop, plotWidth, plotHeight * kLevelShare, time, {kFloorDb, levelTop}};
    // A strongest value of -7.5 gives a step of 2 and a bottom of -8. With no reduction at all the
    // step is 1 and the bottom -1, so the axis never has zero length.
    const double reductionStep = NiceStep(std::max(-strongest, 6.), 6);
    const double reductionBottom = -std::max(std::ceil(-strongest / reductionStep), 1.) * reductionStep;
    const PlotPanel gain{kLeft,     kTop + levels.height + kPanelGap,
                         plotWidth, plotHeight - levels.height,
                         time,      {reductionBottom, 0.}};

    const double timeStep = NiceStep(duration, 10);
    const std::vector<double> ticks = TicksBetween(0., duration, timeStep);
    std::vector<std::string> labels;
    for (double t : ticks)
        labels.push_back(FormatNumber(t, DecimalsFor(timeStep)));

    DrawGrid(cr, levels, 6., ticks, "level (dBFS)");
    DrawGrid(cr, gain, reductionStep, ticks, "gain reduction (dB)");
    DrawHorizontalLabels(cr, gain, ticks, labels, "time (s)");

    DrawArea(cr, levels, input, kFloorDb, kPlotInputColour, 0.55);
    DrawLine(cr, levels, output, kPlotOutputColour, 1.4);
    DrawArea(cr, gain, reduction, 0., kPlotReductionColour, 0.25);
    DrawLine(cr, gain, reduction, kPlotReductionColour, 1.4);

    SetColour(cr, kPlotTextColour);
    cairo_set_font_size(cr, 16.);
    DrawText(cr, title, kLeft, 30., 0.);
    // Not const, because the first legend entry moves it to where the second one starts.
    double legendX = kLeft + plotWidth - 330.;
    DrawLegendEntry(cr, legendX, 30., kPlotInputColour, "input (RMS, 10 ms)");
    DrawLegendEntry(cr, legendX, 30., kPlotOutputColour, "output");

    image.WritePng(path, displayName);
}

} // namespace

void WriteLevelPlot(const LevelTrack& track, const std::string& title, const std::string& path,
                    const std::string& displayName)
{
    // Declared out here so that it outlives the PlotImage inside the call.
    const PlotFonts fonts;
    DrawLevelPlot(track, title, path, displayName);
}

} // namespace dyx
