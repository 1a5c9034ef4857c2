/*
 * Lays out a curve picture on a Cairo image. The constructor draws the title and the wrapped
 * settings text at once and keeps only the image's size. Wide, Left and Right draw nothing: they
 * work out panel rectangles from that size and the margins, so they can be called in any order.
 */
#include "app/curves/PictureFrame.h"

#include "app/curves/CurveMeasurements.h"

#include <algorithm>
#include <cmath>

namespace dyx
{

namespace
{

constexpr double kLeft = 80.;
constexpr double kRight = 24.;
constexpr double kTop = 120.;
constexpr double kBottom = 60.;
constexpr double kGap = 100.; // between two panels: the right one's labels and axis name

// The settings' line broken after a comma wherever it would run past `width` pixels.
std::vector<std::string> WrapAtCommas(cairo_t* cr, const std::string& text, double width)
{
    // Starting with one empty line keeps back() valid; an empty text gives that one empty line.
    std::vector<std::string> lines(1);
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t comma = text.find(", ", start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma + 2;
        const std::string piece = text.substr(start, end - start);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, (lines.back() + piece).c_str(), &extents);
        // A piece wider than `width` on its own stays whole on an empty line.
        if (!lines.back().empty() && extents.x_advance > width)
            lines.emplace_back();
        lines.back() += piece;
        start = end;
    }
    return lines;
}

} // namespace

PictureFrame::PictureFrame(const PlotImage& image, const std::string& title, const CurveSettings& settings)
    : mWidth(image.Width()), mHeight(image.Height())
{
    cairo_t* cr = image.Context();
    SetColour(cr, kPlotTextColour);
    cairo_set_font_size(cr, 16.);
    DrawText(cr, title, kLeft, 30., 0.);
    // The size has to be set before wrapping, as cairo_text_extents measures with the current
    // font.
    cairo_set_font_size(cr, 12.);
    const std::vector<std::string> lines = WrapAtCommas(cr, settings.summary, mWidth - kLeft - kRight);
    // Lines go at y 50 and 66; further ones are dropped, clear of the legend row at 90.
    double y = 50.;
    for (std::size_t i = 0; i < lines.size() && i < 2; ++i, y += 16.)
        DrawText(cr, lines[i], kLeft, y, 0.);
}

PlotPanel PictureFrame::Wide(PlotAxis horizontal, PlotAxis vertical) const
{
    return {kLeft, kTop, mWidth - kLeft - kRight, mHeight - kTop - kBottom, horizontal, vertical};
}

PlotPanel PictureFrame::Left(PlotAxis horizontal, PlotAxis vertical) const
{
    // An image 1204 wide gives (1204 - 204) / 2 = 500 for each panel.
    const double width = (mWidth - kLeft - kRight - kGap) / 2.;
    return {kLeft, kTop, width, mHeight - kTop - kBottom, horizontal, vertical};
}

PlotPanel PictureFrame::Right(PlotAxis horizontal, PlotAxis vertical) const
{
    const double width = (mWidth - kLeft - kRight - kGap) / 2.;
    return {kLeft + width + kGap, kTop, width, mHeight - kTop - kBottom, horizontal, vertical};
}

std::vector<std::string> NumberLabels(const std::vector<double>& ticks, double step)
{
    std::vector<std::string> labels;
    for (double tick : ticks)
        labels.push_back(FormatNumber(tick, DecimalsFor(step)));
    return labels;
}

double ReductionFloor(double lowest, double& step)
{
    // With a lowest of -14 and a step of 5, ceil(2.8) = 3 gives -15. Without any reduction the
    // floor is still one step below 0.
    step = NiceStep(std::max(-lowest, 6.), 6);
    return -std::max(std::ceil(-lowest / step), 1.) * step;
}

} // namespace dyx
