/*
 * Joins the plug-in's identity, effect factory and GUI factory into one description.
 */
#include "bindings/aax/AAXEntry.h"

#include "bindings/aax/AAXEffectGUI.h"
#include "framework/aax/IPlugAAX.h"

namespace dyx
{

AAXEffectDescription GetEffectDescription()
{
    return DescribeEffect(GetPlugAAXIdentity(), &MakePlug, &MakeEffectGUI);
}

} // namespace dyx
