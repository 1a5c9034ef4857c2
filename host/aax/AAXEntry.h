#pragma once

#include "host/Config.h"
#include "host/aax/AAXEffectDescription.h"

#include <memory>

namespace dyx
{

class IPlugAAX;

// Defined by the plug-in (next to its class, as plug-in frameworks do): the effect factory and what
// the binding needs to describe the plug-in before any instance exists.
std::unique_ptr<IPlugAAX> MakePlug(const InstanceInfo& info);
const AAXPlugIdentity& GetPlugAAXIdentity();

// The module's entry: the description a host reads when it loads the module, with MakePlug as the
// effect factory and MakeEffectGUI as the GUI factory.
AAXEffectDescription GetEffectDescription();

} // namespace dyx
