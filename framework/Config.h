#pragma once

#include <cstdint>

namespace dyx
{

// Packs four characters into 32 bits, the first character in the most significant byte.
constexpr std::int32_t FourCharCode(const char (&code)[5])
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
}

// The kinds of plug-in the framework hosts: effects only (no instrument or MIDI plug-in is built on it).
enum PluginType : int
{
    kPluginTypeEffect = 0,
};

// The compiled-in configuration record a plug-in hands to the framework.
struct Config
{
    int nParams = 0;
    int nPresets = 0;
    const char* channelIOStr = "";
    const char* pluginName = "";
    const char* productName = "";
    const char* mfrName = "";
    int vendorVersion = 0; // major in the upper 16 bits, then minor and patch one byte each
    std::int32_t uniqueID = 0;
    std::int32_t mfrID = 0;
    int latency = 0;
    bool plugDoesMidiIn = false;
    bool plugDoesMidiOut = false;
    bool plugDoesMPE = false;
    bool plugDoesChunks = false;
    int plugType = kPluginTypeEffect;
    bool plugHasUI = false;
    int plugWidth = 0;
    int plugHeight = 0;
    int plugMinWidth = 0;
    int plugMaxWidth = 0;
    int plugMinHeight = 0;
    int plugMaxHeight = 0;
    bool plugHostResize = false;
    const char* bundleID = "";
    // Which parameter a host's own on/off switch drives (1 on, 0 off), and which slot carries the
    // meter reading to the editor's needle; -1: none.
    int hostEnableParamIdx = -1;
    int meterParamIdx = -1;
};

// What the framework knows about the instance being created (the host's module handle on the
// platform this was designed for); nothing here needs more than the host's name.
struct InstanceInfo
{
    const char* hostName = nullptr;
};

} // namespace dyx
