#pragma once

#include "framework/IPluginBase.h"

#include <string>

namespace dyx
{

// The bundle's Turtle files, written from the plug-in's description (MakePlugDescription): its
// identity from the configuration record, every port from the parameter table, the port a host
// shows as the plug-in's own on switch from HostEnableParamIdx, the text and the presets from the
// product's own, so that nothing a host reads is written twice by hand. Generated at build time by
// the bundle's generator.
struct LV2DescriptionOptions
{
    std::string binaryName;        // the shared library's file name inside the bundle
    std::string descriptionName;   // the file holding the plug-in descriptions
    std::string uiBinaryName = {}; // the user interface's shared library; empty: the bundle has none
    std::string presetsName = {};  // the file holding the factory presets; empty: the bundle has none
    // The enabled port's name: hosts show it as a tick box, ticked while the chain runs, so it is
    // named for what ticked means (the panel's POWER switch), not for the parameter's name.
    std::string enabledName = "Power";
};

// LV2's version of a release: an even minor and an even micro version (odd ones, and a minor version
// of 0, mark development versions). Tied to the plug-in's version major.minor.patch: minor = 2 x
// major, micro = 2 x (256 x minor + patch), so every release of the project is a release here and
// a later one always compares greater.
struct LV2Version
{
    int minor;
    int micro;
};
LV2Version LV2VersionOf(int vendorVersion);

// manifest.ttl: both plug-ins, their binary and where their descriptions are; the user interface
// and its binary when there is one; every factory preset and its file when the bundle has them.
std::string WriteLV2Manifest(const IPluginBase& plugin, const LV2DescriptionOptions& options);
// The descriptions of both plug-ins with all their ports, and of the user interface both name: its
// features, extensions and the ports it wants to hear about.
std::string WriteLV2Descriptions(const IPluginBase& plugin, const LV2DescriptionOptions& options);
// The factory presets, for both plug-ins: each one's state as the plug-in's own save stores it
// (the chunk under its state property) and the control port values that agree with it, so that a
// host that sets only the ports and one that restores only the state end up alike.
std::string WriteLV2Presets(const IPluginBase& plugin);

} // namespace dyx
