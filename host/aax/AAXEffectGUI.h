#pragma once

#include "host/aax/AAXResult.h"
#include "host/aax/AAXViewSize.h"

#include <memory>

namespace dyx
{

class IPlugAAX;

// The view the host embeds in its window for one effect instance: made by the description's GUI
// factory, it answers the host's questions about the view from the plug-in it shows.
class AAXEffectGUI
{
public:
    explicit AAXEffectGUI(IPlugAAX& plug) : mPlug(plug) {}

    AAXViewSize GetViewSize() const;
    // kAAXErrorInvalidParameterID while no editor is open or for an ID without controls.
    AAXResult SetControlHighlightInfo(const char* id, bool highlighted, int color);

private:
    IPlugAAX& mPlug;
};

// The GUI factory of the description.
std::unique_ptr<AAXEffectGUI> MakeEffectGUI(IPlugAAX& plug);

} // namespace dyx
