#pragma once

#include "framework/aax/AAXEffectDescription.h"
#include "framework/aax/AAXPlugFactory.h"

namespace dyx
{

// The module's entry: the description a host reads when it loads the module, with MakePlug as the
// effect factory and MakeEffectGUI as the GUI factory.
AAXEffectDescription GetEffectDescription();

} // namespace dyx
