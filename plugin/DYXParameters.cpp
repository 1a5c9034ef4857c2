/*
 * Fills a parameter list with ranges, defaults, steps and display texts, then attaches a
 * description to each declared parameter. Everything goes through IEditorDelegate, so whatever
 * owns the list gets the same table. MakePlugParameters returns a list that its constructor has
 * already filled this way.
 */
#include "plugin/DYXParameters.h"

#include "dsp/HalfbandFir.h"
#include "framework/PlugFactory.h"
#include "plugin/DYXConfig.h"

#include <string>

namespace dyx
{

std::unique_ptr<IPluginBase> MakePlugParameters()
{
    return std::make_unique<DYXParameterList>();
}

// The list must already hold a parameter for each index used here, since GetParam's result is
// dereferenced unchecked; DYXParameterList and DYXDescription therefore call this after
// constructing their base from kDYXConfig.
void DeclareDYXParameters(IEditorDelegate& plugin)
{
    plugin.GetParam(kInput)->DefineFloat("Input", 0., 0., 60., 1., "dB");
    plugin.GetParam(kOutput)->DefineFloat("Output", 0., -30., 30., 1., "dB");
    plugin.GetParam(kAttack)->DefineFloat("Attack", 0.5, 0.1, 2., 0.01, "ms", kParamNoFlags, "",
                                          ShapePowCurve(2.));
    plugin.GetParam(kRelease)->DefineFloat("Release", 100., 27., 572., 1., "ms", kParamNoFlags, "",
                                           ShapePowCurve(2.));
    // The value is a position in the list of ratios, not the ratio: 2 shows as 8:1.
    plugin.GetParam(kRatio)->DefineInt("Ratio", 0, 0, 3);
    plugin.GetParam(kRatio)->AddDisplayText(0., "2:1");
    plugin.GetParam(kRatio)->AddDisplayText(1., "4:1");
    plugin.GetParam(kRatio)->AddDisplayText(2., "8:1");
    plugin.GetParam(kRatio)->AddDisplayText(3., "12:1");
    plugin.GetParam(kHighpass)->DefineFloat("Highpass Filter", 20., 20., 500., 1., "Hz");
    plugin.GetParam(kMix)->DefineFloat("Mix", 100., 0., 100., 1., "%");
    // The top is tied to kDYXMinSampleRate: at 22050 Hz the Nyquist frequency is 11025 Hz, just
    // above 10000 Hz. Raising one means checking the other.
    plugin.GetParam(kMidFreq)->DefineFloat("Mid Freq", 500., 500., 10000., 1., "Hz");
    plugin.GetParam(kMidGain)->DefineFloat("Mid Gain", 0., -6., 6., 0.1, "dB");
    plugin.GetParam(kHighFreq)->DefineFloat("High Frequency", 0., -10., 0., 0.1, "dB");
    // 1 means the compressor runs and 0 copies the input to the output, so the default of 1 starts
    // with processing on.
    plugin.GetParam(kBypass)->DefineInt("Bypass", 1, 0, 1);
    plugin.GetParam(kInterstage)->DefineInt("Interstage", 0, 0, 1);
    // Off by default, which agrees with the latency of 0 in kDYXConfig.
    plugin.GetParam(kOversampling)->DefineInt("Oversampling", 0, 0, 1);
    plugin.GetParam(kOversampling)->AddDisplayText(0., "Oversampling Off");
    plugin.GetParam(kOversampling)->AddDisplayText(1., "Oversampling On");
    plugin.GetParam(kSidechain)->DefineInt("Sidechain", 0, 0, 1);

    // What each control does, in a user's words; hosts show it beside their generic controls.
    static const std::string kOversamplingText =
        "Runs the gain stage at twice the sample rate (less aliasing; " +
        std::to_string(kOversamplingLatency) + " samples of latency).";
    // The table is filled once, on the first call, and keeps the pointer from
    // kOversamplingText.c_str(); that string must stay static too, or later calls would read freed
    // memory.
    static const struct
    {
        // Rows are matched by this index, not by position, so their order is free.
        int paramIdx;
        const char* text;
    } kDescriptions[] = {
        {kInput, "Drive into the compressor: the threshold is minus this many dB, so more Input means more "
                 "gain reduction."},
        {kOutput, "Level after the compressor, to make up for the gain it takes away."},
        {kAttack, "How quickly the compressor pulls the level down when it rises."},
        {kRelease, "How quickly the compressor lets the level come back when it falls."},
        {kRatio, "How strongly the level above the threshold is reduced: 2:1, 4:1, 8:1 or 12:1, with a "
                 "soft knee."},
        {kHighpass, "Keeps the lows below this frequency from driving the compressor; the audio itself "
                    "keeps them."},
        {kMix, "Blend of the untouched input (0 %) and the compressed signal (100 %), for parallel "
               "compression."},
        {kMidFreq, "Centre of the band Mid Gain makes the compressor hear more or less of."},
        {kMidGain, "Makes the compressor react more (boost) or less (cut) to the band around Mid Freq; the "
                   "audio itself is not equalised."},
        {kHighFreq, "Makes the compressor react more to the highs around 10 kHz: at -10 dB it hears them "
                    "10 dB louder; the audio itself is not equalised."},
        {kBypass, "On runs the compressor; off passes the input through (the compressor's power switch)."},
        {kInterstage, "Saturates what the compressor hears, for a more aggressive response."},
        {kOversampling, kOversamplingText.c_str()},
        {kSidechain, "On: the compressor listens to the side-chain input, not the signal it compresses."},
    };
    for (const auto& description : kDescriptions)
        plugin.GetParam(description.paramIdx)->SetDescription(description.text);
}

} // namespace dyx
