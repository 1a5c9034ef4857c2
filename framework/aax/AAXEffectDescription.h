#pragma once

#include "framework/Config.h"
#include "framework/aax/AAXStemFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dyx
{

class IPlugAAX;
class AAXEffectGUI;

// Plug-in categories as the host files them.
inline constexpr std::int32_t kAAXCategoryDynamics = 2;

// The factories a host calls: one creates the effect (its parameters and processing), the other
// the view that shows it.
using AAXEffectFactory = std::unique_ptr<IPlugAAX> (*)(const InstanceInfo& info);
using AAXGUIFactory = std::unique_ptr<AAXEffectGUI> (*)(IPlugAAX& plug);

// One channel layout the host may instantiate.
struct AAXComponentDescription
{
    AAXStemFormat inputStemFormat = kAAXStemFormatNone;
    AAXStemFormat outputStemFormat = kAAXStemFormatNone;
    std::int32_t nativeID = 0;
    std::int32_t audioSuiteID = 0;
    std::int32_t manufacturerID = 0;
    std::int32_t productID = 0;
    bool sidechain = false;
    bool bypassAllowed = false;
    bool transportNode = false;
    int midiNodes = 0;
};

// What the host reads when it loads the module, before any instance exists.
struct AAXEffectDescription
{
    std::string effectID;
    std::string name;
    std::string manufacturer;
    std::int32_t version = 0;
    std::int32_t category = 0;
    std::vector<AAXComponentDescription> components;
    AAXEffectFactory effectFactory = nullptr;
    AAXGUIFactory guiFactory = nullptr;

    // The component whose input has this many channels; nullptr when none has.
    const AAXComponentDescription* ComponentForChannels(int channels) const;
};

// What a plug-in tells this binding beyond its configuration record: the maker's reverse-domain
// prefix of the effect ID, the category, and one native and one AudioSuite type ID for each
// layout offered, in the order of the channel-configuration string.
struct AAXPlugIdentity
{
    const Config* config = nullptr;
    const char* effectIDPrefix = "";
    std::int32_t category = 0;
    std::vector<std::int32_t> nativeIDs;
    std::vector<std::int32_t> audioSuiteIDs;
};

// Builds the description from the plug-in's identity and configuration record. Offered are the
// configurations with a single input bus (each with a side-chain input when any configuration has a
// second input bus) whose widths have a stem format and for which a type ID is given.
AAXEffectDescription DescribeEffect(const AAXPlugIdentity& identity, AAXEffectFactory effectFactory,
                                    AAXGUIFactory guiFactory);

// "DYX1" for the code FourCharCode("DYX1"); characters that cannot be printed show as '?'.
std::string FourCharText(std::int32_t code);

} // namespace dyx
