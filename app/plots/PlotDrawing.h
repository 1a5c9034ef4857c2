#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace dyx
{

// The drawing every picture of the tool shares (the render's --plot and the curves): white
// ground, grey grid, labelled axes, lines and filled areas in a few fixed colours, so that the
// pictures read alike.

struct Rgb
{
    double r, g, b;
};
inline constexpr Rgb kPlotInputColour{0.62, 0.62, 0.66};
inline constexpr Rgb kPlotOutputColour{0.10, 0.35, 0.80};
inline constexpr Rgb kPlotReductionColour{0.82, 0.20, 0.16};
inline constexpr Rgb kPlotGridColour{0.86, 0.86, 0.88};
inline constexpr Rgb kPlotTextColour{0.15, 0.15, 0.18};

// A value range along one side of a panel, linear or logarithmic (frequencies).
struct PlotAxis
{
    double from = 0.; // at the left or bottom edge
    double to = 1.;   // at the right or top edge
    bool logarithmic = false;

    // 0 at `from`, 1 at `to`; values beyond the range are not held to it.
    double Fraction(double value) const;
};

// A rectangle of the picture with its two axes.
struct PlotPanel
{
    double x, y, width, height; // pixels
    PlotAxis horizontal;
    PlotAxis vertical;

    double X(double value) const { return x + horizontal.Fraction(value) * width; }
    // Held to the panel, so that a curve running off the scale runs along its edge.
    double Y(double value) const;
};

// One curve: a point per entry.
struct PlotSeries
{
    std::vector<double> xs;
    std::vector<double> ys;
};

// A step of 1, 2 or 5 times a power of ten that gives about `wanted` intervals.
double NiceStep(double span, int wanted);
// Enough decimals to tell the ticks of `step` apart.
int DecimalsFor(double step);
std::string FormatNumber(double value, int decimals);
// Evenly spaced ticks from `from` to `to` (both multiples of `step` or not), ascending.
std::vector<double> TicksBetween(double from, double to, double step);

// A picture being drawn: an image surface, its context with the plot font selected and a white
// ground. Cairo's and the font library's caches are released by the PlotFonts guard.
class PlotImage
{
public:
    PlotImage(int width, int height);

    cairo_t* Context() const { return mContext.get(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // Throws a Failure naming `displayName` when the PNG cannot be written to `path`.
    void WritePng(const std::string& path, const std::string& displayName) const;

private:
    int mWidth;
    int mHeight;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mSurface;
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> mContext;
};

// Cairo's text and the font library keep caches for the life of the process; the tool draws its
// pictures and ends, so they are released when this guard ends (after every PlotImage is gone),
// which also keeps leak checkers quiet.
class PlotFonts
{
public:
    PlotFonts() = default;
    PlotFonts(const PlotFonts&) = delete;
    PlotFonts& operator=(const PlotFonts&) = delete;
    ~PlotFonts();
};

void SetColour(cairo_t* cr, const Rgb& colour, double alpha = 1.);
// Text with its baseline at `y`, aligned by `alignX` (0 left, 0.5 centre, 1 right) on `x`.
void DrawText(cairo_t* cr, const std::string& text, double x, double y, double alignX);

// Horizontal grid lines every `step` of the vertical axis with their labels on the left, vertical
// grid lines at `verticalTicks`, the panel's frame and the vertical axis's name, turned, beside it.
void DrawGrid(cairo_t* cr, const PlotPanel& panel, double step, const std::vector<double>& verticalTicks,
              const std::string& axisName);
// The horizontal axis's labels under the panel at `ticks` (with `labels` texts) and its name.
void DrawHorizontalLabels(cairo_t* cr, const PlotPanel& panel, const std::vector<double>& ticks,
                          const std::vector<std::string>& labels, const std::string& axisName);
// A title over the panel, left-aligned.
void DrawPanelTitle(cairo_t* cr, const PlotPanel& panel, const std::string& title);

// A line through the series' points, clipped to the panel; `dash` > 0 draws it dashed.
void DrawLine(cairo_t* cr, const PlotPanel& panel, const PlotSeries& series, const Rgb& colour, double width,
              double dash = 0.);
// A filled area between `base` on the vertical axis and the series, with no outline.
void DrawArea(cairo_t* cr, const PlotPanel& panel, const PlotSeries& series, double base, const Rgb& colour,
              double fillAlpha);
// A shaded band across the panel between two horizontal positions.
void DrawBand(cairo_t* cr, const PlotPanel& panel, double from, double to, const Rgb& colour, double alpha);

// A coloured box and a label at (x, y); x moves past them for the next entry.
void DrawLegendEntry(cairo_t* cr, double& x, double y, const Rgb& colour, const std::string& label);

} // namespace dyx
