/*
 * Maps values to pixels, chooses readable tick steps and paints the shared plot elements through
 * Cairo. Curves go from a PlotSeries through a PlotPanel, whose axes turn a value into a fraction
 * and that into a pixel. The drawing functions work on one context in call order, so later shapes
 * cover earlier ones. Clips, dashes and rotation are set between save and restore, so they do not
 * reach the next call.
 */
#include "app/plots/PlotDrawing.h"

#include "app/console/CommandError.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dyx
{

double PlotAxis::Fraction(double value) const
{
    // Equal ratios take equal lengths: on an axis from 100 to 10000, 1000 lies at 0.5. Both ends
    // and the value must be above 0.
    if (logarithmic)
        return std::log(value / from) / std::log(to / from);
    return (value - from) / (to - from);
}

double PlotPanel::Y(double value) const
{
    // Cairo's y grows downwards, hence 1 - fraction: the end of the range lands on the panel's
    // upper edge.
    const double fraction = std::clamp(vertical.Fraction(value), 0., 1.);
    return y + (1. - fraction) * height;
}

double NiceStep(double span, int wanted)
{
    const double raw = span / wanted;
    const double power = std::pow(10., std::floor(std::log10(raw)));
    // A span of 95 in 10 parts is 9.5 raw with a power of 1; 1, 2 and 5 are too small, so 10 is
    // taken. Rounding up tends to give fewer intervals than wanted, not more. The span must be
    // above 0 for the logarithm.
    for (double factor : {1., 2., 5., 10.})
        if (factor * power >= raw)
            return factor * power;
    return 10. * power;
}

int DecimalsFor(double step)
{
    // A step of 0.2 needs 1 decimal and 0.01 needs 2; the 1e-9 keeps a logarithm a hair above 2
    // from being raised to 3.
    return step >= 1. ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

std::string FormatNumber(double value, int decimals)
{
    char text[32];
    // Negative zero compares equal to 0, so it is replaced and prints without its sign.
    std::snprintf(text, sizeof text, "%.*f", decimals, value == 0. ? 0. : value);
    return text;
}

std::vector<double> TicksBetween(double from, double to, double step)
{
    std::vector<double> ticks;
    // Counted, not summed, so that no tick drifts by the rounding of the steps before it.
    const int count = static_cast<int>(std::floor((to - from) / step + 1e-9));
    // The 1e-9 in the count saves the last tick: 0.3 / 0.1 comes out just under 3 in floating
    // point and would floor to 2.
    for (int i = 0; i <= count; ++i)
        ticks.push_back(from + i * step);
    return ticks;
}

// The context is created from the surface, so mSurface must stay declared before mContext.
// Destruction runs in reverse, context first.
PlotImage::PlotImage(int width, int height)
    : mWidth(width), mHeight(height),
      mSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy),
      mContext(cairo_create(mSurface.get()), cairo_destroy)
{
    cairo_t* cr = mContext.get();
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 1., 1., 1.);
    cairo_paint(cr);
}

void PlotImage::WritePng(const std::string& path, const std::string& displayName) const
{
    cairo_surface_flush(mSurface.get());
    const cairo_status_t status = cairo_surface_write_to_png(mSurface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw Failure(displayName + ": cannot write the plot: " + cairo_status_to_string(status));
}

PlotFonts::~PlotFonts()
{
    // Cairo's caches hold objects of the font library, so they go before FcFini.
    cairo_debug_reset_static_data();
    FcFini();
}

void SetColour(cairo_t* cr, const Rgb& colour, double alpha)
{
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
}

void DrawText(cairo_t* cr, const std::string& text, double x, double y, double alignX)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, x - extents.x_advance * alignX, y);
    cairo_show_text(cr, text.c_str());
}

void DrawGrid(cairo_t* cr, const PlotPanel& panel, double step, const std::vector<double>& verticalTicks,
              const std::string& axisName)
{
    cairo_set_line_width(cr, 1.);
    cairo_set_font_size(cr, 12.);
    const double top = std::max(panel.vertical.from, panel.vertical.to);
    const double bottom = std::min(panel.vertical.from, panel.vertical.to);
    // Steps are taken from the top, so the first line is on the upper edge. The 1e-9 keeps the
    // bottom line when repeated subtraction ends a hair below it.
    for (double value = top; value >= bottom - 1e-9; value -= step)
    {
        SetColour(cr, kPlotGridColour);
        // A one pixel line centred on a half coordinate fills one row; on a whole one it would be
        // smeared over two.
        const double y = std::round(panel.Y(value)) + 0.5;
        cairo_move_to(cr, panel.x, y);
        cairo_line_to(cr, panel.x + panel.width, y);
        cairo_stroke(cr);
        SetColour(cr, kPlotTextColour);
        DrawText(cr, FormatNumber(value, DecimalsFor(step)), panel.x - 8., y + 4., 1.);
    }
    for (double tick : verticalTicks)
    {
        SetColour(cr, kPlotGridColour);
        const double x = std::round(panel.X(tick)) + 0.5;
        cairo_move_to(cr, x, panel.y);
        cairo_line_to(cr, x, panel.y + panel.height);
        cairo_stroke(cr);
    }
    SetColour(cr, kPlotTextColour);
    cairo_rectangle(cr, panel.x + 0.5, panel.y + 0.5, panel.width, panel.height);
    cairo_stroke(cr);

    cairo_save(cr);
    cairo_set_font_size(cr, 13.);
    cairo_move_to(cr, 0., 0.);
    // The origin moves beside the panel's middle and then turns, so the name is centred on 0, 0
    // and reads upwards.
    cairo_translate(cr, panel.x - 58., panel.y + panel.height / 2.);
    cairo_rotate(cr, -M_PI / 2.);
    DrawText(cr, axisName, 0., 0., 0.5);
    cairo_restore(cr);
}

void DrawHorizontalLabels(cairo_t* cr, const PlotPanel& panel, const std::vector<double>& ticks,
                          const std::vector<std::string>& labels, const std::string& axisName)
{
    SetColour(cr, kPlotTextColour);
    cairo_set_font_size(cr, 12.);
    // Stops at the shorter list, so a tick without a text gets no label.
    for (std::size_t i = 0; i < ticks.size() && i < labels.size(); ++i)
        DrawText(cr, labels[i], panel.X(ticks[i]), panel.y + panel.height + 18., 0.5);
    cairo_set_font_size(cr, 13.);
    DrawText(cr, axisName, panel.x + panel.width / 2., panel.y + panel.height + 40., 0.5);
}

void DrawPanelTitle(cairo_t* cr, const PlotPanel& panel, const std::string& title)
{
    SetColour(cr, kPlotTextColour);
    cairo_set_font_size(cr, 13.);
    DrawText(cr, title, panel.x, panel.y - 10., 0.);
}

void DrawLine(cairo_t* cr, const PlotPanel& panel, const PlotSeries& series, const Rgb& colour, double width,
              double dash)
{
    if (series.xs.empty())
        return;
    cairo_save(cr);
    // X is not held to the panel as Y is, so the clip cuts what runs past the left or right edge.
    cairo_rectangle(cr, panel.x, panel.y, panel.width, panel.height);
    cairo_clip(cr);
    for (std::size_t i = 0; i < series.xs.size(); ++i)
    {
        const double x = panel.X(series.xs[i]);
        const double y = panel.Y(series.ys[i]);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    SetColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (dash > 0.)
        cairo_set_dash(cr, &dash, 1, 0.);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawArea(cairo_t* cr, const PlotPanel& panel, const PlotSeries& series, double base, const Rgb& colour,
              double fillAlpha)
{
    if (series.xs.empty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, panel.x, panel.y, panel.width, panel.height);
    cairo_clip(cr);
    // The outline starts at the base, follows the points and returns to the base. With a base of 0
    // and values below it, as for gain reduction, the area hangs from the top.
    cairo_move_to(cr, panel.X(series.xs.front()), panel.Y(base));
    for (std::size_t i = 0; i < series.xs.size(); ++i)
        cairo_line_to(cr, panel.X(series.xs[i]), panel.Y(series.ys[i]));
    cairo_line_to(cr, panel.X(series.xs.back()), panel.Y(base));
    cairo_close_path(cr);
    SetColour(cr, colour, fillAlpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawBand(cairo_t* cr, const PlotPanel& panel, double from, double to, const Rgb& colour, double alpha)
{
    cairo_save(cr);
    cairo_rectangle(cr, panel.x, panel.y, panel.width, panel.height);
    cairo_clip(cr);
    const double left = panel.X(from);
    cairo_rectangle(cr, left, panel.y, panel.X(to) - left, panel.height);
    SetColour(cr, colour, alpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawLegendEntry(cairo_t* cr, double& x, double y, const Rgb& colour, const std::string& label)
{
    SetColour(cr, colour);
    cairo_rectangle(cr, x, y - 9., 18., 10.);
    cairo_fill(cr);
    SetColour(cr, kPlotTextColour);
    cairo_set_font_size(cr, 12.);
    DrawText(cr, label, x + 24., y, 0.);
    cairo_text_extents_t extents;
    // Measured at the size the label was drawn in. A label 100 pixels wide moves x by 24 + 100 +
    // 22 = 146.
    cairo_text_extents(cr, label.c_str(), &extents);
    x += 24. + extents.x_advance + 22.;
}

} // namespace dyx
