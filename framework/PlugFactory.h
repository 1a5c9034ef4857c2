#pragma once

#include "framework/Config.h"
#include "framework/IPlugInstance.h"

#include <memory>

namespace dyx
{

// Defined by the plug-in (next to its class): a new instance as the format-neutral face shows it.
// Bindings other than the AAX-shaped one, which has MakePlug, create instances through it.
std::unique_ptr<IPlugInstance> MakePlugInstance(const InstanceInfo& info);

} // namespace dyx
