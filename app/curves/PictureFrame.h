#pragma once

#include "app/plots/PlotDrawing.h"

#include <string>
#include <vector>

namespace dyx
{

struct CurveSettings;

// What the three curve pictures share: the title and the settings line above the panels, and
// the geometry of one wide panel or two side by side.
class PictureFrame
{
public:
    PictureFrame(const PlotImage& image, const std::string& title, const CurveSettings& settings);

    PlotPanel Wide(PlotAxis horizontal, PlotAxis vertical) const;
    PlotPanel Left(PlotAxis horizontal, PlotAxis vertical) const;
    PlotPanel Right(PlotAxis horizontal, PlotAxis vertical) const;
    // Where a legend's row goes: under the settings, over the panels' titles.
    static constexpr double kLegendX = 80.;
    static constexpr double kLegendY = 90.;

private:
    double mWidth;
    double mHeight;
};

// Ticks and their labels, as numbers with the decimals the step needs.
std::vector<std::string> NumberLabels(const std::vector<double>& ticks, double step);

// The lowest multiple of a round step at or below `lowest` (and below 0), for a gain-reduction scale.
double ReductionFloor(double lowest, double& step);

} // namespace dyx
