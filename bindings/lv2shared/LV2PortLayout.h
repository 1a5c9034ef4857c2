#pragma once

#include "framework/IEditorDelegate.h"

#include <string>
#include <vector>

namespace dyx
{

// The two plug-ins of the bundle, like the two AAX components: one main channel or two, each with
// one side-chain input.
enum class LV2Variant
{
    kMono,
    kStereo,
};

// The port list of one variant, derived from the parameter table so that the binding and the
// generated description can never disagree. Audio ports come first (main inputs, the side-chain
// input, outputs), then one control input per declared parameter in index order, then the
// latency and meter outputs, then the atom input and output over which the user interface and the
// plug-in exchange the editor block, then the readings in dB for hosts' generic views (gain
// reduction, input and output level). Hosts keep port indices and symbols in their sessions:
// append, never reorder.
class LV2PortLayout
{
public:
    enum class PortKind
    {
        kAudioInput,
        kSidechainInput,
        kAudioOutput,
        kParameter,
        kLatency,
        kMeter,
        kEditorInput,
        kEditorOutput,
        kGainReduction,
        kInputLevel,
        kOutputLevel,
    };

    struct Port
    {
        PortKind kind;
        std::string symbol;
        std::string name;
        int paramIdx; // kParameter only, else -1
    };

    LV2PortLayout(LV2Variant variant, const IEditorDelegate& plugin);

    LV2Variant Variant() const { return mVariant; }
    int MainChannels() const { return mMainChannels; }
    int PortCount() const { return static_cast<int>(mPorts.size()); }
    const std::vector<Port>& Ports() const { return mPorts; }

    int MainInputPort(int channel) const { return channel; }
    int SidechainPort() const { return mMainChannels; }
    int OutputPort(int channel) const { return mMainChannels + 1 + channel; }
    // -1 for an index that has no port (undeclared, such as the meter slot, or out of range).
    int ParameterPort(int paramIdx) const;
    int LatencyPort() const { return mLatencyPort; }
    int MeterPort() const { return mLatencyPort + 1; }
    int EditorInputPort() const { return mLatencyPort + 2; }
    int EditorOutputPort() const { return mLatencyPort + 3; }
    int GainReductionPort() const { return mLatencyPort + 4; }
    int InputLevelPort() const { return mLatencyPort + 5; }
    int OutputLevelPort() const { return mLatencyPort + 6; }

    // False when two ports share a symbol (hosts then cannot tell them apart).
    bool SymbolsUnique() const;

    // A port symbol made of a parameter name: lower case, every other character an underscore.
    static std::string SymbolFromName(const char* name);

private:
    LV2Variant mVariant;
    int mMainChannels;
    std::vector<Port> mPorts;
    std::vector<int> mParameterPorts; // by parameter index
    int mLatencyPort = 0;
};

} // namespace dyx
