/*
 * Hands DescribeEffect the plug-in's identity and both factories without creating an instance.
 */
#include "host/aax/AAXEntry.h"

#include "host/aax/AAXEffectGUI.h"
#include "host/aax/IPlugAAX.h"

namespace dyx
{

AAXEffectDescription GetEffectDescription()
{
    return DescribeEffect(GetPlugAAXIdentity(), &MakePlug, &MakeEffectGUI);
}

} // namespace dyx
