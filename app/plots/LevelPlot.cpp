#include "app/plots/LevelPlot.h"

#include "app/console/CommandError.h"
#include "app/plots/LevelTrack.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace dyx
{

namespace
{

constexpr int kWidth = 1200;
constexpr int kHeight = 720;
constexpr double kLeft = 80.;
constexpr double kRight = 24.;
constexpr double kTop = 56.;
constexpr double kBottom = 56.;
constexpr double kPanelGap = 44.;
constexpr double kLevelShare = 0.58; // of the height both panels share
constexpr double kFloorDb = -60.;

struct Rgb
{
    double r, g, b;
};
constexpr Rgb kInputColour{0.62, 0.62, 0.66};
constexpr Rgb kOutputColour{0.10, 0.35, 0.80};
constexpr Rgb kReductionColour{0.82, 0.20, 0.16};
constexpr Rgb kGridColour{0.86, 0.86, 0.88};
constexpr Rgb kTextColour{0.15, 0.15, 0.18};

struct Panel
{
    double x, y, width, height; // pixels
    double top, bottom;         // dB at the panel's top and bottom edges

    double Y(double db) const
    {
        const double clamped = std::clamp(db, bottom, top);
        return y + (top - clamped) / (top - bottom) * height;
    }
};

// One value per plotted point: windows are merged when there are more of them than pixels.
struct Series
{
    std::vector<double> seconds;
    std::vector<double> values;
};

Series MergeLevels(const std::vector<double>& meanSquare, const LevelTrack& track, int columns)
{
    Series series;
    const int windows = static_cast<int>(meanSquare.size());
    const int bins = std::min(windows, columns);
    for (int b = 0; b < bins; ++b)
    {
        const int first = static_cast<int>(static_cast<std::int64_t>(b) * windows / bins);
        const int last = static_cast<int>(static_cast<std::int64_t>(b + 1) * windows / bins);
        double sum = 0.;
        for (int w = first; w < last; ++w)
            sum += meanSquare[static_cast<std::size_t>(w)];
        const double ms = sum / (last - first);
        series.seconds.push_back((first + last) * 0.5 * track.WindowFrames() / track.SampleRate());
        series.values.push_back(ms > 0. ? std::max(10. * std::log10(ms), kFloorDb) : kFloorDb);
    }
    return series;
}

Series MergeReduction(const std::vector<double>& reduction, const LevelTrack& track, int columns)
{
    Series series;
    const int windows = static_cast<int>(reduction.size());
    const int bins = std::min(windows, columns);
    for (int b = 0; b < bins; ++b)
    {
        const int first = static_cast<int>(static_cast<std::int64_t>(b) * windows / bins);
        const int last = static_cast<int>(static_cast<std::int64_t>(b + 1) * windows / bins);
        double strongest = 0.;
        for (int w = first; w < last; ++w)
            strongest = std::min(strongest, reduction[static_cast<std::size_t>(w)]);
        series.seconds.push_back((first + last) * 0.5 * track.WindowFrames() / track.SampleRate());
        series.values.push_back(strongest);
    }
    return series;
}

// A step of 1, 2 or 5 times a power of ten that gives about `wanted` intervals.
double NiceStep(double span, int wanted)
{
    const double raw = span / wanted;
    const double power = std::pow(10., std::floor(std::log10(raw)));
    for (double factor : {1., 2., 5., 10.})
        if (factor * power >= raw)
            return factor * power;
    return 10. * power;
}

std::string Format(double v, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v == 0. ? 0. : v);
    return text;
}

int DecimalsFor(double step)
{
    return step >= 1. ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

void SetColour(cairo_t* cr, const Rgb& colour, double alpha = 1.)
{
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, alpha);
}

void Text(cairo_t* cr, const std::string& text, double x, double y, double alignX)
{
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, x - extents.x_advance * alignX, y);
    cairo_show_text(cr, text.c_str());
}

double TimeX(const Panel& panel, double seconds, double duration)
{
    return panel.x + seconds / duration * panel.width;
}

void DrawGrid(cairo_t* cr, const Panel& panel, double dbStep, double duration, double timeStep,
              const char* axisName)
{
    cairo_set_line_width(cr, 1.);
    cairo_set_font_size(cr, 12.);
    for (double db = panel.top; db >= panel.bottom - 1e-9; db -= dbStep)
    {
        SetColour(cr, kGridColour);
        const double y = std::round(panel.Y(db)) + 0.5;
        cairo_move_to(cr, panel.x, y);
        cairo_line_to(cr, panel.x + panel.width, y);
        cairo_stroke(cr);
        SetColour(cr, kTextColour);
        Text(cr, Format(db, DecimalsFor(dbStep)), panel.x - 8., y + 4., 1.);
    }
    for (double t = 0.; t <= duration + 1e-9; t += timeStep)
    {
        SetColour(cr, kGridColour);
        const double x = std::round(TimeX(panel, t, duration)) + 0.5;
        cairo_move_to(cr, x, panel.y);
        cairo_line_to(cr, x, panel.y + panel.height);
        cairo_stroke(cr);
    }
    SetColour(cr, kTextColour);
    cairo_rectangle(cr, panel.x + 0.5, panel.y + 0.5, panel.width, panel.height);
    cairo_stroke(cr);

    cairo_save(cr);
    cairo_set_font_size(cr, 13.);
    cairo_move_to(cr, 0., 0.);
    cairo_translate(cr, 22., panel.y + panel.height / 2.);
    cairo_rotate(cr, -M_PI / 2.);
    Text(cr, axisName, 0., 0., 0.5);
    cairo_restore(cr);
}

void DrawTimeLabels(cairo_t* cr, const Panel& panel, double duration, double timeStep)
{
    SetColour(cr, kTextColour);
    cairo_set_font_size(cr, 12.);
    for (double t = 0.; t <= duration + 1e-9; t += timeStep)
        Text(cr, Format(t, DecimalsFor(timeStep)), TimeX(panel, t, duration), panel.y + panel.height + 18.,
             0.5);
    cairo_set_font_size(cr, 13.);
    Text(cr, "time (s)", panel.x + panel.width / 2., panel.y + panel.height + 40., 0.5);
}

// A filled area between the panel's `baseDb` and the series, with its outline.
void DrawArea(cairo_t* cr, const Panel& panel, const Series& series, double duration, double baseDb,
              const Rgb& colour, double fillAlpha)
{
    if (series.values.empty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, panel.x, panel.y, panel.width, panel.height);
    cairo_clip(cr);
    cairo_move_to(cr, TimeX(panel, series.seconds.front(), duration), panel.Y(baseDb));
    for (std::size_t i = 0; i < series.values.size(); ++i)
        cairo_line_to(cr, TimeX(panel, series.seconds[i], duration), panel.Y(series.values[i]));
    cairo_line_to(cr, TimeX(panel, series.seconds.back(), duration), panel.Y(baseDb));
    cairo_close_path(cr);
    SetColour(cr, colour, fillAlpha);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawLine(cairo_t* cr, const Panel& panel, const Series& series, double duration, const Rgb& colour,
              double width)
{
    if (series.values.empty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, panel.x, panel.y, panel.width, panel.height);
    cairo_clip(cr);
    for (std::size_t i = 0; i < series.values.size(); ++i)
    {
        const double x = TimeX(panel, series.seconds[i], duration);
        const double y = panel.Y(series.values[i]);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    SetColour(cr, colour);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawLegendEntry(cairo_t* cr, double& x, double y, const Rgb& colour, const std::string& label)
{
    SetColour(cr, colour);
    cairo_rectangle(cr, x, y - 9., 18., 10.);
    cairo_fill(cr);
    SetColour(cr, kTextColour);
    cairo_set_font_size(cr, 12.);
    Text(cr, label, x + 24., y, 0.);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    x += 24. + extents.x_advance + 22.;
}

// Cairo's text and the font library keep caches for the life of the process; the tool draws one
// plot and ends, so they are released here, which also keeps leak checkers quiet.
class FontCaches
{
public:
    FontCaches() = default;
    FontCaches(const FontCaches&) = delete;
    FontCaches& operator=(const FontCaches&) = delete;
    ~FontCaches()
    {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

void DrawLevelPlot(const LevelTrack& track, const std::string& title, const std::string& path,
                   const std::string& displayName)
{
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight), cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    cairo_set_source_rgb(cr, 1., 1., 1.);
    cairo_paint(cr);

    const double plotHeight = kHeight - kTop - kBottom - kPanelGap;
    const double plotWidth = kWidth - kLeft - kRight;
    const int columns = static_cast<int>(plotWidth);

    const Series input = MergeLevels(track.InputMeanSquare(), track, columns);
    const Series output = MergeLevels(track.OutputMeanSquare(), track, columns);
    const Series reduction = MergeReduction(track.GainReductionDb(), track, columns);

    double loudest = kFloorDb;
    for (const Series* s : {&input, &output})
        for (double v : s->values)
            loudest = std::max(loudest, v);
    double strongest = 0.;
    for (double v : reduction.values)
        strongest = std::min(strongest, v);

    const double levelTop = std::clamp(std::ceil(loudest / 6.) * 6., 0., 24.);
    const Panel levels{kLeft, kTop, plotWidth, plotHeight * kLevelShare, levelTop, kFloorDb};
    const double reductionStep = NiceStep(std::max(-strongest, 6.), 6);
    const double reductionBottom = -std::max(std::ceil(-strongest / reductionStep), 1.) * reductionStep;
    const Panel gain{
        kLeft, kTop + levels.height + kPanelGap, plotWidth, plotHeight - levels.height, 0., reductionBottom};

    const double duration = track.Seconds() > 0. ? track.Seconds() : 1.;
    const double timeStep = NiceStep(duration, 10);

    DrawGrid(cr, levels, 6., duration, timeStep, "level (dBFS)");
    DrawGrid(cr, gain, reductionStep, duration, timeStep, "gain reduction (dB)");
    DrawTimeLabels(cr, gain, duration, timeStep);

    DrawArea(cr, levels, input, duration, kFloorDb, kInputColour, 0.55);
    DrawLine(cr, levels, output, duration, kOutputColour, 1.4);
    DrawArea(cr, gain, reduction, duration, 0., kReductionColour, 0.25);
    DrawLine(cr, gain, reduction, duration, kReductionColour, 1.4);

    SetColour(cr, kTextColour);
    cairo_set_font_size(cr, 16.);
    Text(cr, title, kLeft, 30., 0.);
    double legendX = kLeft + plotWidth - 330.;
    DrawLegendEntry(cr, legendX, 30., kInputColour, "input (RMS, 10 ms)");
    DrawLegendEntry(cr, legendX, 30., kOutputColour, "output");

    cairo_surface_flush(surface.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        throw Failure(displayName + ": cannot write the plot: " + cairo_status_to_string(status));
}

} // namespace

void WriteLevelPlot(const LevelTrack& track, const std::string& title, const std::string& path,
                    const std::string& displayName)
{
    const FontCaches caches;
    DrawLevelPlot(track, title, path, displayName);
}

} // namespace dyx
