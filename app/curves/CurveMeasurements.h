#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dyx
{

// The settings the curves are drawn for: the plug-in's state chunk after the preset, the state
// file and the --set values, and a line naming the values that shape the curves.
struct CurveSettings
{
    std::vector<std::uint8_t> chunk;
    std::string summary;
};

// Output level and gain reduction against the level of a steady 1 kHz tone, at the settings with
// each of the four ratios in turn.
struct StaticCurves
{
    struct Curve
    {
        std::string ratioText; // "4:1"
        std::vector<double> outputDb;
        std::vector<double> reductionDb;
    };
    std::vector<double> inputDb;
    std::vector<Curve> byRatio; // in the parameter's order, 2:1 first
    int settingsRatio = 0;      // the index in byRatio of the settings' own ratio
    double thresholdDb = 0.;
};
StaticCurves MeasureStaticCurves(const CurveSettings& settings);

// How strongly the detector reacts to a tone at each frequency: the level of a 1 kHz tone that
// gives the same gain reduction, less the tone's own level, in dB (0: as strongly as to 1 kHz).
// Measured at the settings and with the side-chain filters and Interstage at their defaults; NaN
// where the tone is too weak for the detector to react at all.
struct SidechainResponse
{
    static constexpr double kToneDb = -20.;
    std::vector<double> frequencies;
    std::vector<double> settingsDb;
    std::vector<double> defaultsDb;
    // Only while Interstage is on: the Interstage curve, as the level at which the detector hears a
    // 1 kHz tone (the level a tone would need without Interstage to make DYX take off as much),
    // against the tone's own level; the side-chain filters at their defaults.
    std::vector<double> interstageInputDb;
    std::vector<double> interstageHeardDb;
};
SidechainResponse MeasureSidechainResponse(const CurveSettings& settings);

// The gain reduction of every sample while a loud tone starts and stops.
struct BurstTrace
{
    static constexpr double kToneDb = -6.;
    static constexpr double kOnset = 0.05; // seconds
    static constexpr double kLength = 0.5;
    static constexpr double kTotal = 1.6;
    double sampleRate = 0.;
    std::vector<double> reductionDb;
    double attackMs = 0.;
    double releaseMs = 0.;
};
BurstTrace MeasureBurst(const CurveSettings& settings);

} // namespace dyx
