/*
 * Draws how sensitive the detector is across frequency and writes it as a PNG, with the curve at
 * the settings over a dashed one at the defaults. Measured points pass through Pieces, which cuts
 * them into drawable runs, and each run goes to DrawLine. Whether the response holds Interstage
 * points decides the layout: one wide panel without them, two panels side by side with them.
 */
#include "app/curves/CurveMeasurements.h"
#include "app/curves/CurvePictures.h"
#include "app/curves/PictureFrame.h"

#include <cmath>

namespace dyx
{

namespace
{

// The scale spans 54 dB, nine grid steps of 6 dB.
constexpr double kTopDb = 18.;
constexpr double kBottomDb = -36.;
constexpr double kStepDb = 6.;

// Where the detector does not react the curve stops; where it reacts beyond the scale it runs
// along the top edge.
std::vector<PlotSeries> Pieces(const std::vector<double>& frequencies, const std::vector<double>& db)
{
    // Values of NaN, 1, 2, NaN, NaN, 3 become two runs, {1, 2} and {3}. If the last value is NaN
    // the final series is empty, so callers may pass DrawLine a series without points.
    std::vector<PlotSeries> pieces(1);
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        if (std::isnan(db[i]))
        {
            // A new run is started only after one that has points, so neighbouring NaNs do not
            // pile up empty series.
            if (!pieces.back().xs.empty())
                pieces.emplace_back();
            continue;
        }
        pieces.back().xs.push_back(frequencies[i]);
        // Only infinities are replaced here; finite values beyond the scale are passed on
        // unchanged.
        pieces.back().ys.push_back(std::isinf(db[i]) ? kTopDb : db[i]);
    }
    return pieces;
}

// The Interstage curve: how loud the detector hears a 1 kHz tone with Interstage, against the tone.
void DrawInterstage(cairo_t* cr, const PictureFrame& frame, const SidechainResponse& response)
{
    constexpr double kStep = 12.;
    // Both axes use the tone's range, which makes the dashed diagonal the line where the level
    // heard equals the level played. front() and back() need at least one point, which the caller
    // has checked.
    const PlotAxis level{response.interstageInputDb.front(), response.interstageInputDb.back()};
    const PlotPanel panel = frame.Right(level, level);
    const std::vector<double> ticks = TicksBetween(level.from, level.to, kStep);
    DrawGrid(cr, panel, kStep, ticks, "heard as (dBFS, without Interstage)");
    DrawHorizontalLabels(cr, panel, ticks, NumberLabels(ticks, kStep), "1 kHz tone (dBFS)");
    DrawPanelTitle(cr, panel, "Interstage: the level the detector hears");
    DrawLine(cr, panel, {{level.from, level.to}, {level.from, level.to}}, kPlotInputColour, 1., 5.);
    for (const PlotSeries& piece : Pieces(response.interstageInputDb, response.interstageHeardDb))
        DrawLine(cr, panel, piece, kPlotOutputColour, 2.4);
}

std::string FrequencyLabel(double hz)
{
    // No decimals are kept, so from 1000 Hz up the ticks should be whole thousands: 2000 gives
    // "2k", 500 gives "500".
    return hz >= 1000. ? FormatNumber(hz / 1000., 0) + "k" : FormatNumber(hz, 0);
}

} // namespace

void WriteSidechainPicture(const SidechainResponse& response, const CurveSettings& settings,
                           const std::string& path, const std::string& displayName)
{
    const PlotImage image(kCurvePictureWidth, kCurvePictureHeight);
    cairo_t* cr = image.Context();
    const PictureFrame frame(
        image, "What the detector hears: its side-chain filters (and Interstage) against frequency",
        settings);
    const bool interstage = !response.interstageInputDb.empty();
    const PlotAxis frequency{20., 20000., true};
    const PlotAxis sensitivity{kBottomDb, kTopDb};
    const PlotPanel panel =
        interstage ? frame.Left(frequency, sensitivity) : frame.Wide(frequency, sensitivity);

    const std::vector<double> ticks{20., 50., 100., 200., 500., 1000., 2000., 5000., 10000., 20000.};
    std::vector<std::string> labels;
    // In the half-width panel 50, 200 and 2000 get an empty label instead of being left out,
    // because labels and ticks are matched one for one and the grid line is still wanted.
    for (double hz : ticks)
        labels.push_back(interstage && (hz == 50. || hz == 200. || hz == 2000.) ? "" : FrequencyLabel(hz));
    DrawGrid(cr, panel, kStepDb, ticks, "sensitivity (dB, re 1 kHz)");
    DrawHorizontalLabels(cr, panel, ticks, labels, "frequency (Hz)");
    const std::string tone = FormatNumber(SidechainResponse::kToneDb, 0);
    // To read the wide panel's wording, take a tone of -20 dBFS: if a 1 kHz tone at -26 dBFS is
    // heard as strongly, the curve shows -26 - (-20) = -6 dB.
    DrawPanelTitle(cr, panel,
                   interstage ? "a " + tone + " dBFS tone at each frequency, against 1 kHz"
                              : "the level of a 1 kHz tone that the detector hears as strongly as a " + tone +
                                    " dBFS tone at each frequency, less " + tone + " dB");
    if (interstage)
        DrawInterstage(cr, frame, response);

    // The defaults go first so that the curve at the settings lies on top where the two meet.
    for (const PlotSeries& piece : Pieces(response.frequencies, response.defaultsDb))
        DrawLine(cr, panel, piece, kPlotInputColour, 1.6, 5.);
    for (const PlotSeries& piece : Pieces(response.frequencies, response.settingsDb))
        DrawLine(cr, panel, piece, kPlotOutputColour, 2.4);

    double legendX = PictureFrame::kLegendX;
    DrawLegendEntry(cr, legendX, PictureFrame::kLegendY, kPlotOutputColour, "at the settings");
    DrawLegendEntry(cr, legendX, PictureFrame::kLegendY, kPlotInputColour,
                    "dashed: HPF, Mid G., HF and Interstage at their defaults");
    image.WritePng(path, displayName);
}

} // namespace dyx
