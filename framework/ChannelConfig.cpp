/*
 * Turns a channel-configuration string into a list of input and output buses, together with the
 * maxima over all configurations. Parsing narrows step by step: blanks separate configurations,
 * the first dash separates the input side from the output side, dots separate buses, and each bus
 * is read as a number or a wildcard. No step reports an error; odd text becomes a count of 0 and
 * huge numbers saturate.
 */
#include "framework/ChannelConfig.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

namespace dyx
{

namespace
{

// Only space and tab separate configurations. A line break stays inside its token, so "1-1\n2-2"
// is the single configuration 1-1, the number ending at the break.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int SaturateToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Reads a bus like "%d" would (leading white space, optional sign, digits, anything after ignored),
// except that an out-of-range count saturates instead of being undefined.
int ReadBusCount(std::string_view token)
{
    // Only a lone star is a wildcard; "*2" falls through to the number parsing and counts as 0.
    if (token == "*")
        return kWildcardBusChannels;

    std::size_t pos = 0;
    while (pos < token.size() && IsSpace(token[pos]))
        ++pos;
    bool negative = false;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-'))
        negative = token[pos++] == '-';

    std::int64_t magnitude = 0;
    // Capping after every digit keeps the next multiplication by ten far from 64-bit overflow,
    // however long the number. The cap is one above INT_MAX so that, once negated, INT_MIN is
    // still reachable.
    for (; pos < token.size() && token[pos] >= '0' && token[pos] <= '9'; ++pos)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (token[pos] - '0'), std::int64_t{INT_MAX} + 1);
    return SaturateToInt(negative ? -magnitude : magnitude);
}

// Splits a side such as "1.2" into buses. A bus of 0 channels is not a bus, but the total still
// counts what every bus said.
int ParseSide(std::string_view side, ChannelDirection direction, std::vector<BusInfo>& buses)
{
    // Summed in 64 bits because several saturated counts would overflow an int. A wildcard adds
    // its negative count, so "*" alone totals -64.
    std::int64_t total = 0;
    while (true)
    {
        const std::size_t dot = side.find('.');
        const int count = ReadBusCount(side.substr(0, dot));
        total += count;
        // Dropping a zero bus moves later ones forward: "0.2" yields one bus of 2 channels, which
        // then stands first.
        if (count != 0)
            buses.push_back({direction, count});
        if (dot == std::string_view::npos)
            break;
        side.remove_prefix(dot + 1);
    }
    return SaturateToInt(total);
}

// Without a dash the whole text is the input side, and the output side keeps no buses and a total
// of 0.
ChannelConfig ParseConfig(std::string_view text)
{
    ChannelConfig config;
    const std::size_t dash = text.find('-');
    config.totalInputChannels = ParseSide(text.substr(0, dash), ChannelDirection::Input, config.inputBuses);
    if (dash != std::string_view::npos)
        config.totalOutputChannels =
            ParseSide(text.substr(dash + 1), ChannelDirection::Output, config.outputBuses);
    return config;
}

} // namespace

const std::vector<BusInfo>& ChannelConfig::Buses(ChannelDirection direction) const
{
    return direction == ChannelDirection::Input ? inputBuses : outputBuses;
}

int ChannelConfig::TotalChannels(ChannelDirection direction) const
{
    return direction == ChannelDirection::Input ? totalInputChannels : totalOutputChannels;
}

bool ChannelConfig::HasWildcard(ChannelDirection direction) const
{
    const std::vector<BusInfo>& buses = Buses(direction);
    return std::any_of(buses.begin(), buses.end(),
                       [](const BusInfo& bus) { return bus.channelCount == kWildcardBusChannels; });
}

int ChannelConfigList::MainInputWidth() const
{
    // A wildcard in any input bus of the first configuration counts, not just in its main one.
    // Wildcards in later configurations are negative and lose to the starting width of 0.
    if (!configs.empty() && configs.front().HasWildcard(ChannelDirection::Input))
        return -1;
    int width = 0;
    for (const ChannelConfig& config : configs)
    {
        if (!config.inputBuses.empty())
            width = std::max(width, config.inputBuses.front().channelCount);
    }
    return width;
}

// For "1-1 1.1-1 2-2" this returns 3, with at most 2 input channels, 2 input buses and 2 output
// channels.
int ParseChannelConfigs(std::string_view text, ChannelConfigList& result)
{
    result = ChannelConfigList{};
    std::size_t pos = 0;
    while (pos < text.size())
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && !IsBlank(text[end]))
            ++end;
        // Reached when only trailing blanks were left; without it they would add an empty
        // configuration.
        if (end == pos)
            break;

        ChannelConfig config = ParseConfig(text.substr(pos, end - pos));
        // The maxima are taken before the move below empties the bus lists.
        result.maxInputChannels = std::max(result.maxInputChannels, config.totalInputChannels);
        result.maxOutputChannels = std::max(result.maxOutputChannels, config.totalOutputChannels);
        result.maxInputBuses = std::max(result.maxInputBuses, static_cast<int>(config.inputBuses.size()));
        result.maxOutputBuses = std::max(result.maxOutputBuses, static_cast<int>(config.outputBuses.size()));
        result.configs.push_back(std::move(config));
        pos = end;
    }
    return static_cast<int>(result.configs.size());
}

} // namespace dyx
