#include "plugin/DYXParameters.h"

#include "plugin/DYXConfig.h"

namespace dyx
{

void DeclareDYXParameters(IEditorDelegate& plugin)
{
    plugin.GetParam(kInput)->DefineFloat("Input", 0., 0., 60., 1., "dB");
    plugin.GetParam(kOutput)->DefineFloat("Output", 0., -30., 30., 1., "dB");
    plugin.GetParam(kAttack)->DefineFloat("Attack", 0.5, 0.1, 2., 0.01, "ms", kParamNoFlags, "",
                                          ShapePowCurve(2.));
    plugin.GetParam(kRelease)->DefineFloat("Release", 100., 27., 572., 1., "ms", kParamNoFlags, "",
                                           ShapePowCurve(2.));
    plugin.GetParam(kRatio)->DefineInt("Ratio", 0, 0, 3);
    plugin.GetParam(kRatio)->AddDisplayText(0., "2:1");
    plugin.GetParam(kRatio)->AddDisplayText(1., "4:1");
    plugin.GetParam(kRatio)->AddDisplayText(2., "8:1");
    plugin.GetParam(kRatio)->AddDisplayText(3., "12:1");
    plugin.GetParam(kHighpass)->DefineFloat("Highpass Filter", 20., 20., 500., 1., "Hz");
    plugin.GetParam(kMix)->DefineFloat("Mix", 100., 0., 100., 1., "%");
    plugin.GetParam(kMidFreq)->DefineFloat("Mid Freq", 500., 500., 10000., 1., "Hz");
    plugin.GetParam(kMidGain)->DefineFloat("Mid Gain", 0., -6., 6., 0.1, "dB");
    plugin.GetParam(kHighFreq)->DefineFloat("High Frequency", 0., -10., 0., 0.1, "dB");
    plugin.GetParam(kBypass)->DefineInt("Bypass", 1, 0, 1);
    plugin.GetParam(kInterstage)->DefineInt("Interstage", 0, 0, 1);
    plugin.GetParam(kOversampling)->DefineInt("Oversampling", 0, 0, 1);
    plugin.GetParam(kOversampling)->AddDisplayText(0., "Oversampling Off");
    plugin.GetParam(kOversampling)->AddDisplayText(1., "Oversampling On");
    plugin.GetParam(kSidechain)->DefineInt("Sidechain", 0, 0, 1);
}

} // namespace dyx
