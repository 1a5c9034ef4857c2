/*
 * Draws the static compression curves as a PNG: output level on the left, gain reduction on the
 * right, both against input level with one curve per ratio. All the curves are scanned first,
 * because the vertical scales must be known before a panel can be built. Grids, the dashed
 * reference and the threshold then go down before the curves. settingsRatio, an index into
 * byRatio, picks the curve that is drawn thick and in colour.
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

constexpr double kLevelStep = 12.;

PlotSeries Curve(const std::vector<double>& xs, const std::vector<double>& ys)
{
    return {xs, ys};
}

// A ratio's name beside the right end of its curve.
void LabelCurveEnd(cairo_t* cr, const PlotPanel& panel, const PlotSeries& series, const std::string& text,
                   const Rgb& colour)
{
    // The series must hold at least one point, since back() is read. The text is anchored 4 pixels
    // left of the last point and 6 above it, as y grows downwards.
    SetColour(cr, colour);
    cairo_set_font_size(cr, 11.);
    DrawText(cr, text, panel.X(series.xs.back()) - 4., panel.Y(series.ys.back()) - 6., 1.);
}

void DrawThreshold(cairo_t* cr, const PlotPanel& panel, double thresholdDb)
{
    // A threshold at or below the left edge has no place inside the panel, so both the line and
    // its text are left out.
    if (thresholdDb <= panel.horizontal.from)
        return;
    const PlotSeries line{{thresholdDb, thresholdDb}, {panel.vertical.from, panel.vertical.to}};
    DrawLine(cr, panel, line, kPlotTextColour, 1., 4.);
    SetColour(cr, kPlotTextColour);
    cairo_set_font_size(cr, 11.);
    DrawText(cr, "threshold " + FormatNumber(thresholdDb, 0) + " dB", panel.X(thresholdDb) - 4.,
             panel.y + panel.height - 8., 1.);
}

} // namespace

void WriteTransferPicture(const StaticCurves& curves, const CurveSettings& settings, const std::string& path,
                          const std::string& displayName)
{
    const PlotImage image(kCurvePictureWidth, kCurvePictureHeight);
    cairo_t* cr = image.Context();
    const PictureFrame frame(
        image, "DYX static curve: a steady 1 kHz tone, the settings' ratio beside the others", settings);

    // Starting at 6 makes the output scale reach at least 12 dBFS, even when every curve stays
    // quieter. Reductions are negative, so the strongest is the minimum, and 0 stands for none.
    double loudest = 6.;
    double strongest = 0.;
    for (const StaticCurves::Curve& curve : curves.byRatio)
    {
        for (double v : curve.outputDb)
            loudest = std::max(loudest, v);
        for (double v : curve.reductionDb)
            strongest = std::min(strongest, v);
    }
    const PlotAxis input{curves.inputDb.front(), curves.inputDb.back()};
    // The top is rounded up to a grid step: 13 becomes 24. A loudest value of 50 would give 60 and
    // is held at 48.
    const double outputTop = std::min(std::ceil(loudest / kLevelStep) * kLevelStep, 48.);
    // The output axis starts at the lowest input level, so the line of equal output and input
    // leaves from the bottom left corner.
    const PlotPanel levels = frame.Left(input, {curves.inputDb.front(), outputTop});
    // ReductionFloor overwrites this step, so it has to run before the reduction grid is drawn.
    double reductionStep = 1.;
    const double floor = ReductionFloor(strongest, reductionStep);
    const PlotPanel reduction = frame.Right(input, {floor, 0.});

    const std::vector<double> ticks = TicksBetween(input.from, input.to, kLevelStep);
    const std::vector<std::string> labels = NumberLabels(ticks, kLevelStep);
    DrawGrid(cr, levels, kLevelStep, ticks, "output level (dBFS)");
    DrawHorizontalLabels(cr, levels, ticks, labels, "input level (dBFS)");
    DrawPanelTitle(cr, levels, "output against input");
    DrawGrid(cr, reduction, reductionStep, ticks, "gain reduction (dB)");
    DrawHorizontalLabels(cr, reduction, ticks, labels, "input level (dBFS)");
    DrawPanelTitle(cr, reduction, "gain reduction against input");

    DrawLine(cr, levels, {{input.from, input.to}, {input.from, input.to}}, kPlotInputColour, 1., 5.);
    DrawThreshold(cr, levels, curves.thresholdDb);
    DrawThreshold(cr, reduction, curves.thresholdDb);
    // The other ratios first, thin and grey, so that the settings' own lies on top.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < curves.byRatio.size(); ++i)
        {
            // With four ratios and settingsRatio 2, the first pass draws 0, 1 and 3 and the second
            // draws 2.
            const bool own = static_cast<int>(i) == curves.settingsRatio;
            if (own != (pass == 1))
                continue;
            const StaticCurves::Curve& curve = curves.byRatio[i];
            const PlotSeries out = Curve(curves.inputDb, curve.outputDb);
            const PlotSeries gain = Curve(curves.inputDb, curve.reductionDb);
            const Rgb& outColour = own ? kPlotOutputColour : kPlotInputColour;
            const Rgb& gainColour = own ? kPlotReductionColour : kPlotInputColour;
            DrawLine(cr, levels, out, outColour, own ? 2.4 : 1.2);
            DrawLine(cr, reduction, gain, gainColour, own ? 2.4 : 1.2);
            // The ratio names appear only in the reduction panel, each in its curve's colour.
            LabelCurveEnd(cr, reduction, gain, curve.ratioText, gainColour);
        }

    double legendX = PictureFrame::kLegendX;
    const double legendY = PictureFrame::kLegendY;
    // An empty byRatio gives an empty name; otherwise settingsRatio must be a valid index, as it
    // is not checked here.
    const std::string own = curves.byRatio.empty() ? "" : curves.byRatio[curves.settingsRatio].ratioText;
    DrawLegendEntry(cr, legendX, legendY, kPlotOutputColour, "output at the settings' ratio " + own);
    DrawLegendEntry(cr, legendX, legendY, kPlotReductionColour, "gain reduction at " + own);
    DrawLegendEntry(cr, legendX, legendY, kPlotInputColour, "the other ratios; dashed: output = input");

    image.WritePng(path, displayName);
}

} // namespace dyx
