/*
 * Numbers the parameters and fixes the constants that describe the plug-in to the host layer.
 * kNumParams closes the list, so it counts 15 slots, kMeter's included, and kDYXConfig takes its
 * parameter count from it.
 */
#pragma once

#include "host/Config.h"

namespace dyx
{

// Parameter indices. kMeter is never declared: it only carries the meter reading to the needle.
enum EParams : int
{
    kInput = 0,
    kOutput,
    kAttack,
    kRelease,
    kRatio,
    kHighpass,
    kMix,
    kMidFreq,
    kMidGain,
    kHighFreq,
    kMeter,
    kBypass,
    kInterstage,
    kOversampling,
    kSidechain,
    kNumParams
};

// The size limits are half and double the default: 955 by 258 gives 477 by 129 (477.5 cut down)
// and 1910 by 516.
inline constexpr Config kDYXConfig = {
    .nParams = kNumParams,
    .nPresets = 1,
    .channelIOStr = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2",
    .pluginName = "DYX",
    .productName = "DYX",
    .mfrName = "Quenrith",
    .vendorVersion = 0x00060000,
    .uniqueID = FourCharCode("DYX1"),
    .mfrID = FourCharCode("Quen"),
    .latency = 0,
    .plugDoesMidiIn = false,
    .plugDoesMidiOut = false,
    .plugDoesMPE = false,
    .plugDoesChunks = true,
    .plugType = kPluginTypeEffect,
    .plugHasUI = true,
    .plugWidth = 955,
    .plugHeight = 258,
    .plugMinWidth = 477,
    .plugMaxWidth = 1910,
    .plugMinHeight = 129,
    .plugMaxHeight = 516,
    .plugHostResize = false,
    .bundleID = "",
};

} // namespace dyx
