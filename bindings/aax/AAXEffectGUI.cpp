/*
 * Keeps one process-wide editor factory and uses it to open and close a plug-in's editor in a host
 * window. Opening makes the editor, then attaches it to the plug-in; closing detaches it before
 * destroying it. Size and highlight calls go to the plug-in, not to the view held here.
 */
#include "bindings/aax/AAXEffectGUI.h"

#include "framework/aax/IPlugAAX.h"

#include <atomic>

namespace dyx
{

namespace
{

// Atomic, so installing a factory on one thread does not race with opening a view on another.
std::atomic<AAXEditorFactory> gEditorFactory{nullptr};

} // namespace

void SetEditorFactory(AAXEditorFactory factory)
{
    gEditorFactory.store(factory);
}

AAXEditorFactory GetEditorFactory()
{
    return gEditorFactory.load();
}

AAXEffectGUI::~AAXEffectGUI()
{
    DeleteViewContainer();
}

AAXResult AAXEffectGUI::CreateViewContainer(AAXViewContainer* container)
{
    if (!container)
        return kAAXErrorNullArgument;
    DeleteViewContainer();
    const AAXEditorFactory factory = GetEditorFactory();
    // The old editor is already closed here, so a failure leaves none open.
    if (!factory)
        return kAAXErrorNotInitialised;
    mView = factory(mPlug, *container);
    if (!mView)
        return kAAXErrorNotInitialised;
    mPlug.AttachEditorView(mView.get());
    return kAAXSuccess;
}

void AAXEffectGUI::DeleteViewContainer()
{
    if (!mView)
        return;
    // The plug-in lets go first, so that no host thread asks a closing editor for its size.
    mPlug.AttachEditorView(nullptr);
    mView.reset();
}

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
