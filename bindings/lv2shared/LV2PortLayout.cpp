/*
 * Builds the port list of one variant in its constructor and answers lookups from it afterwards. A
 * port's index is its position in the list, so the order of the push_back calls is the numbering
 * that the header's accessors compute with. Parameter ports are found through a table by parameter
 * index, filled in the same pass.
 */
#include "bindings/lv2shared/LV2PortLayout.h"

#include "framework/IParam.h"

#include <set>

namespace dyx
{

LV2PortLayout::LV2PortLayout(LV2Variant variant, const IEditorDelegate& plugin)
    : mVariant(variant), mMainChannels(variant == LV2Variant::kMono ? 1 : 2),
      mParameterPorts(static_cast<std::size_t>(plugin.NParams()), -1)
{
    // MainInputPort, SidechainPort and OutputPort rely on this order: in stereo the inputs are 0
    // and 1, the side-chain 2, the outputs 3 and 4, and the first parameter port is 5.
    if (mMainChannels == 1)
    {
        mPorts.push_back({PortKind::kAudioInput, "in", "In", -1});
        mPorts.push_back({PortKind::kSidechainInput, "sidechain_in", "Sidechain In", -1});
        mPorts.push_back({PortKind::kAudioOutput, "out", "Out", -1});
    }
    else
    {
        mPorts.push_back({PortKind::kAudioInput, "in_l", "In Left", -1});
        mPorts.push_back({PortKind::kAudioInput, "in_r", "In Right", -1});
        mPorts.push_back({PortKind::kSidechainInput, "sidechain_in", "Sidechain In", -1});
        mPorts.push_back({PortKind::kAudioOutput, "out_l", "Out Left", -1});
        mPorts.push_back({PortKind::kAudioOutput, "out_r", "Out Right", -1});
    }

    for (int i = 0; i < plugin.NParams(); ++i)
    {
        const IParam& param = *plugin.GetParam(i);
        // A skipped slot keeps its -1 and takes no port, so later parameters move up: in stereo
        // with slot 2 undeclared, parameter 3 gets port 7.
        if (param.GetKind() == kParamKindNone)
            continue;
        // Taken before the push, when the count equals the new port's index.
        mParameterPorts[static_cast<std::size_t>(i)] = PortCount();
        mPorts.push_back({PortKind::kParameter, SymbolFromName(param.GetName()), param.GetName(), i});
    }

    // The accessors from MeterPort to OutputLevelPort are fixed offsets from this one, +1 to +6,
    // in the order pushed here.
    mLatencyPort = PortCount();
    mPorts.push_back({PortKind::kLatency, "latency", "Latency", -1});
    mPorts.push_back({PortKind::kMeter, "meter", "Meter", -1});
    mPorts.push_back({PortKind::kEditorInput, "control", "Control", -1});
    mPorts.push_back({PortKind::kEditorOutput, "notify", "Notify", -1});
    mPorts.push_back({PortKind::kGainReduction, "gain_reduction", "Gain Reduction", -1});
    mPorts.push_back({PortKind::kInputLevel, "input_level", "Input Level", -1});
    mPorts.push_back({PortKind::kOutputLevel, "output_level", "Output Level", -1});
}

int LV2PortLayout::ParameterPort(int paramIdx) const
{
    if (paramIdx < 0 || paramIdx >= static_cast<int>(mParameterPorts.size()))
        return -1;
    return mParameterPorts[static_cast<std::size_t>(paramIdx)];
}

bool LV2PortLayout::SymbolsUnique() const
{
    std::set<std::string> symbols;
    for (const Port& port : mPorts)
    {
        // Different names can give one symbol, as "A B" and "A-B" both become "a_b".
        if (!symbols.insert(port.symbol).second)
            return false;
    }
    return true;
}

std::string LV2PortLayout::SymbolFromName(const char* name)
{
    std::string symbol;
    for (const char* c = name; *c; ++c)
    {
        // Plain ASCII ranges keep the result independent of the locale; "Mix (%)" becomes
        // "mix____".
        if (*c >= 'A' && *c <= 'Z')
            symbol += static_cast<char>(*c - 'A' + 'a');
        else if ((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))
            symbol += *c;
        else
            symbol += '_';
    }
    // A symbol may not start with a digit (nor be empty).
    if (symbol.empty() || (symbol[0] >= '0' && symbol[0] <= '9'))
        symbol.insert(symbol.begin(), '_');
    return symbol;
}

} // namespace dyx
