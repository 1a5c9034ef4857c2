#pragma once

#include "framework/Config.h"
#include "framework/IPlugInstance.h"

#include <memory>

namespace dyx
{

// Defined by the plug-in (next to its class): a new instance as the format-neutral face shows it.
// Bindings other than the AAX-shaped one, which has MakePlug, create instances through it.
std::unique_ptr<IPlugInstance> MakePlugInstance(const InstanceInfo& info);

// Defined by the plug-in: the product without a line of processing, as a host's description shows
// it before any instance exists: identity, parameter table, text and factory presets. What
// description files are written from.
std::unique_ptr<IPluginBase> MakePlugDescription();

// Defined by the plug-in, in a unit of its own: the parameter table alone, for a user interface
// that runs in a library (or process) of its own without the processing chain and binds its
// controls to a list of its own. Changes reach it through ChangeParam like any other.
std::unique_ptr<IPluginBase> MakePlugParameters();

} // namespace dyx
