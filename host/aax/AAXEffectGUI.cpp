/*
 * Answers the host's questions about the view by forwarding them to the plug-in, held by
 * reference, so it must outlive the view.
 */
#include "host/aax/AAXEffectGUI.h"

#include "host/aax/IPlugAAX.h"

namespace dyx
{

AAXViewSize AAXEffectGUI::GetViewSize() const
{
    return mPlug.GetEditorViewSize();
}

AAXResult AAXEffectGUI::SetControlHighlightInfo(const char* id, bool highlighted, int color)
{
    return mPlug.SetControlHighlightInfo(id, highlighted, color);
}

std::unique_ptr<AAXEffectGUI> MakeEffectGUI(IPlugAAX& plug)
{
    return std::make_unique<AAXEffectGUI>(plug);
}

} // namespace dyx
