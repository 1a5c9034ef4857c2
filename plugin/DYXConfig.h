#pragma once

#include "framework/Config.h"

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

// The lowest sample rate DYX runs at: the side-chain's fixed 10 kHz peak filter, and Mid Freq at its
// top, must stay below the Nyquist frequency (at 20 kHz and below they reach or pass it and the
// filters blow up). 22.05 kHz is the lowest rate hosts use above that.
inline constexpr double kDYXMinSampleRate = 22050.;
// The highest: eight times 96 kHz, as far as studio converters go. Above it the filters' frequencies
// crowd toward zero and the detector's coefficients lose their precision; a host asking for more
// (1e300 Hz) is refused like one asking for too little.
inline constexpr double kDYXMaxSampleRate = 768000.;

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
    .hostEnableParamIdx = kBypass,
    .meterParamIdx = kMeter,
};

} // namespace dyx
