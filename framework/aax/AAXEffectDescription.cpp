/*
 * Builds the record a host reads about the plug-in from an identity and the configuration it
 * points to. DescribeEffect copies names and IDs, parses the channel configuration string and
 * turns each layout it accepts into a component, paired with the next native and AudioSuite type
 * ID. ComponentForChannels later finds a component by input width, and FourCharText renders a
 * packed ID as text.
 */
#include "framework/aax/AAXEffectDescription.h"

#include "framework/ChannelConfig.h"

#include <cstddef>

namespace dyx
{

const AAXComponentDescription* AAXEffectDescription::ComponentForChannels(int channels) const
{
    for (const AAXComponentDescription& component : components)
    {
        // Only the input width is compared, so of two components with equal inputs and different
        // outputs the earlier one is returned.
        if (StemChannelCount(component.inputStemFormat) == channels)
            return &component;
    }
    return nullptr;
}

AAXEffectDescription DescribeEffect(const AAXPlugIdentity& identity, AAXEffectFactory effectFactory,
                                    AAXGUIFactory guiFactory)
{
    static const Config kEmptyConfig;
    // A missing configuration is replaced by a default one, so the code below can read the record
    // unconditionally.
    const Config& config = identity.config ? *identity.config : kEmptyConfig;

    AAXEffectDescription description;
    description.effectID = std::string(identity.effectIDPrefix ? identity.effectIDPrefix : "") + ".aax." +
                           (config.productName ? config.productName : "");
    description.name = config.pluginName ? config.pluginName : "";
    description.manufacturer = config.mfrName ? config.mfrName : "";
    description.version = config.vendorVersion;
    description.category = identity.category;
    description.effectFactory = effectFactory;
    description.guiFactory = guiFactory;

    ChannelConfigList layouts;
    ParseChannelConfigs(config.channelIOStr ? config.channelIOStr : "", layouts);
    // The side-chain configurations only size the channel slots; the host sees the plain layouts,
    // each with a side-chain input of its own.
    const bool sidechain = layouts.maxInputBuses > 1;
    std::size_t typeIndex = 0;
    for (const ChannelConfig& layout : layouts.configs)
    {
        if (layout.inputBuses.size() != 1 || layout.outputBuses.size() > 1)
            continue;
        const AAXStemFormat input = StemFormatForChannels(layout.totalInputChannels);
        const AAXStemFormat output = StemFormatForChannels(layout.totalOutputChannels);
        if (input == kAAXStemFormatNone || output == kAAXStemFormatNone)
            continue;
        // The index advances only for accepted layouts, so a skipped one uses up no ID. The
        // shorter of the two ID lists ends the offer: three layouts with two IDs each give two
        // components.
        if (typeIndex >= identity.nativeIDs.size() || typeIndex >= identity.audioSuiteIDs.size())
            break;

        AAXComponentDescription component;
        component.inputStemFormat = input;
        component.outputStemFormat = output;
        component.nativeID = identity.nativeIDs[typeIndex];
        component.audioSuiteID = identity.audioSuiteIDs[typeIndex];
        component.manufacturerID = config.mfrID;
        component.productID = config.uniqueID;
        component.sidechain = sidechain;
        component.bypassAllowed = true;
        component.transportNode = true;
        component.midiNodes = (config.plugDoesMidiIn ? 1 : 0) + (config.plugDoesMidiOut ? 1 : 0);
        description.components.push_back(component);
        ++typeIndex;
    }
    return description;
}

std::string FourCharText(std::int32_t code)
{
    // Unsigned, so the right shift brings in zeros for codes with the top bit set.
    const auto bits = static_cast<std::uint32_t>(code);
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i)
    {
        // The most significant byte comes first: 0x44595831 reads as "DYX1". An unprintable byte
        // leaves the '?' already in its place.
        const auto c = static_cast<unsigned char>((bits >> (8 * (3 - i))) & 0xFFu);
        if (c >= 0x20 && c < 0x7F)
            text[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return text;
}

} // namespace dyx
