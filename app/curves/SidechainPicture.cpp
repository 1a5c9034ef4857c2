#include "app/curves/CurveMeasurements.h"
#include "app/curves/CurvePictures.h"
#include "app/curves/PictureFrame.h"

#include <cmath>

namespace dyx
{

namespace
{

constexpr double kTopDb = 18.;
constexpr double kBottomDb = -36.;
constexpr double kStepDb = 6.;

// Where the detector does not react the curve stops; where it reacts beyond the scale it runs
// along the top edge.
std::vector<PlotSeries> Pieces(const std::vector<double>& frequencies, const std::vector<double>& db)
{
    std::vector<PlotSeries> pieces(1);
    for (std::size_t i = 0; i < frequencies.size(); ++i)
    {
        if (std::isnan(db[i]))
        {
            if (!pieces.back().xs.empty())
                pieces.emplace_back();
            continue;
        }
        pieces.back().xs.push_back(frequencies[i]);
        pieces.back().ys.push_back(std::isinf(db[i]) ? kTopDb : db[i]);
    }
    return pieces;
}

std::string FrequencyLabel(double hz)
{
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
    const PlotPanel panel = frame.Wide({20., 20000., true}, {kBottomDb, kTopDb});

    const std::vector<double> ticks{20., 50., 100., 200., 500., 1000., 2000., 5000., 10000., 20000.};
    std::vector<std::string> labels;
    for (double hz : ticks)
        labels.push_back(FrequencyLabel(hz));
    DrawGrid(cr, panel, kStepDb, ticks, "sensitivity (dB, re 1 kHz)");
    DrawHorizontalLabels(cr, panel, ticks, labels, "frequency (Hz)");
    DrawPanelTitle(cr, panel,
                   "the level of a 1 kHz tone that the detector hears as strongly as a " +
                       FormatNumber(SidechainResponse::kToneDb, 0) + " dBFS tone at each frequency, less " +
                       FormatNumber(SidechainResponse::kToneDb, 0) + " dB");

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
