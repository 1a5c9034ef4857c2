#pragma once

#include "framework/Config.h"
#include "framework/aax/AAXEffectDescription.h"

#include <memory>

namespace dyx
{

class IPlugAAX;

// Defined by the plug-in (next to its class, as plug-in frameworks do): the effect factory and what
// an AAX host is told of the plug-in before any instance exists.
std::unique_ptr<IPlugAAX> MakePlug(const InstanceInfo& info);
const AAXPlugIdentity& GetPlugAAXIdentity();

} // namespace dyx
