#pragma once

#include <string_view>
#include <vector>

namespace dyx
{

enum class ChannelDirection
{
    Input = 0,
    Output = 1
};

// A bus written "*" takes whatever width the host offers; it is stored as this negative count.
inline constexpr int kWildcardBusChannels = -64;

struct BusInfo
{
    ChannelDirection direction;
    int channelCount;
};

// One configuration of the channel-configuration string, such as "1.2-2": input buses, then
// output buses. The first input bus is the main input, a second one the side-chain.
struct ChannelConfig
{
    std::vector<BusInfo> inputBuses;
    std::vector<BusInfo> outputBuses;
    int totalInputChannels = 0;
    int totalOutputChannels = 0;

    const std::vector<BusInfo>& Buses(ChannelDirection direction) const;
    int TotalChannels(ChannelDirection direction) const;
    bool HasWildcard(ChannelDirection direction) const;
};

// Every configuration of a channel-configuration string and the maxima that size the channel slots.
struct ChannelConfigList
{
    std::vector<ChannelConfig> configs;
    int maxInputChannels = 0;
    int maxOutputChannels = 0;
    int maxInputBuses = 0;
    int maxOutputBuses = 0;

    // The widest main input bus of any configuration; -1 when the first configuration leaves its
    // input width to the host.
    int MainInputWidth() const;
};

// Parses text such as "1-1 1.1-1 2-2" into result (replacing what it held) and returns the number
// of configurations. Any text is accepted: what is not a number counts as 0 channels.
int ParseChannelConfigs(std::string_view text, ChannelConfigList& result);

} // namespace dyx
