#include "app/curves/CurveMeasurements.h"

#include "app/curves/ChainProbe.h"
#include "framework/IPlugInstance.h"
#include "plugin/DYXConfig.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dyx
{

namespace
{

constexpr double kToneFrequency = 1000.;
constexpr double kMeasureSeconds = 0.05;
// A rising level needs only the attack (2 ms at most) and the filters to settle.
constexpr double kRisingHoldSeconds = 0.12;

std::vector<double> Levels(double from, double to, double step)
{
    std::vector<double> levels;
    const int count = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= count; ++i)
        levels.push_back(from + i * step);
    return levels;
}

// The level at which the yardstick (`reductions`, growing deeper as `levels` rise) reaches
// `reduction`, between its points; NaN when there is no reduction to match, infinity when the
// yardstick never reaches that deep.
double EquivalentLevel(const std::vector<double>& levels, const std::vector<double>& reductions,
                       double reduction)
{
    constexpr double kSmallestReaction = -0.01; // dB: below this the detector has not reacted
    if (!(reduction < kSmallestReaction))
        return std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i + 1 < levels.size(); ++i)
    {
        const double upper = reductions[i];
        const double lower = reductions[i + 1];
        if (upper >= reduction && reduction >= lower && upper > lower)
            return levels[i] + (upper - reduction) / (upper - lower) * (levels[i + 1] - levels[i]);
    }
    return reduction < reductions.back() ? std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

StaticCurves MeasureStaticCurves(const CurveSettings& settings)
{
    StaticCurves curves;
    curves.inputDb = Levels(-72., 6., 1.);
    const ChainProbe look(settings.chunk, {});
    const IParam& ratio = *look.Plugin().GetParam(kRatio);
    curves.settingsRatio = static_cast<int>(ratio.GetValue() - ratio.GetMin());
    curves.thresholdDb = -look.Value(kInput);
    for (int step = 0; step < ratio.DisplayTextCount(); ++step)
    {
        double value = 0.;
        StaticCurves::Curve curve;
        curve.ratioText = ratio.DisplayTextAt(step, &value);
        ChainProbe probe(settings.chunk, {SetText(look.Plugin(), kRatio, value)});
        for (double level : curves.inputDb)
        {
            const ToneReading reading =
                probe.Hold({kToneFrequency, level}, kRisingHoldSeconds, kMeasureSeconds);
            curve.outputDb.push_back(reading.outputDb);
            curve.reductionDb.push_back(reading.gainReductionDb);
        }
        curves.byRatio.push_back(std::move(curve));
    }
    return curves;
}

SidechainResponse MeasureSidechainResponse(const CurveSettings& settings)
{
    const ChainProbe look(settings.chunk, {});
    const IPlugInstance& plugin = look.Plugin();
    // A deep threshold, so that the detector reacts to the tone even where the filters take 40 dB
    // off; the threshold moves no filter.
    const std::string deep = SetText(plugin, kInput, plugin.GetParam(kInput)->GetMax());
    std::vector<std::string> flat{deep};
    for (int index : {kHighpass, kMidGain, kHighFreq, kInterstage})
        flat.push_back(SetText(plugin, index, plugin.GetParam(index)->GetDefault()));
    ChainProbe atSettings(settings.chunk, {deep});
    ChainProbe atDefaults(settings.chunk, flat);
    SidechainResponse response;

    // The yardstick: the gain reduction against the level of a 1 kHz tone with flat filters.
    const std::vector<double> levels = Levels(-84., 12., 0.5);
    std::vector<double> reductions;
    for (double level : levels)
        reductions.push_back(
            atDefaults.Hold({kToneFrequency, level}, kRisingHoldSeconds, kMeasureSeconds).gainReductionDb);

    if (look.Value(kInterstage) != 0.)
    {
        std::vector<std::string> shaped = flat;
        shaped.push_back(SetText(plugin, kInterstage, 1.));
        ChainProbe interstage(settings.chunk, shaped);
        response.interstageInputDb = Levels(-60., 6., 1.);
        for (double level : response.interstageInputDb)
        {
            const double reduction =
                interstage.Hold({kToneFrequency, level}, kRisingHoldSeconds, kMeasureSeconds).gainReductionDb;
            response.interstageHeardDb.push_back(EquivalentLevel(levels, reductions, reduction));
        }
    }

    // A tone the detector hears less than the one before needs the release to settle.
    const double settle = 0.1 + 2.5 * look.Value(kRelease) / 1000.;
    // Sixths of an octave from 1 kHz, so that the yardstick's frequency is among them: 19.7 Hz to 20.2 kHz.
    for (int sixth = -34; sixth <= 26; ++sixth)
    {
        const double frequency = kToneFrequency * std::pow(2., sixth / 6.);
        response.frequencies.push_back(frequency);
        const Tone tone{frequency, SidechainResponse::kToneDb};
        for (auto [probe, curve] :
             {std::pair{&atSettings, &response.settingsDb}, std::pair{&atDefaults, &response.defaultsDb}})
        {
            const double reduction = probe->Hold(tone, settle, kMeasureSeconds).gainReductionDb;
            curve->push_back(EquivalentLevel(levels, reductions, reduction) - SidechainResponse::kToneDb);
        }
    }
    return response;
}

BurstTrace MeasureBurst(const CurveSettings& settings)
{
    ChainProbe probe(settings.chunk, {});
    BurstTrace trace;
    trace.sampleRate = ChainProbe::kSampleRate;
    trace.attackMs = probe.Value(kAttack);
    trace.releaseMs = probe.Value(kRelease);
    trace.reductionDb = probe.BurstReduction({kToneFrequency, BurstTrace::kToneDb}, BurstTrace::kOnset,
                                             BurstTrace::kLength, BurstTrace::kTotal);
    return trace;
}

} // namespace dyx
