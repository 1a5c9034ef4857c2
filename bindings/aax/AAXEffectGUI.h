#pragma once

#include "framework/aax/AAXEditorView.h"
#include "framework/aax/AAXResult.h"
#include "framework/aax/AAXViewContainer.h"
#include "framework/aax/AAXViewSize.h"

#include <memory>

namespace dyx
{

class IPlugAAX;

// The view the host embeds in its window for one effect instance: made by the description's GUI
// factory, it answers the host's questions about the view from the plug-in it shows, and opens the
// plug-in's editor in the window the host lends it, for as long as the host keeps that window.
class AAXEffectGUI
{
public:
    explicit AAXEffectGUI(IPlugAAX& plug) : mPlug(plug) {}
    // Closes an editor still open.
    ~AAXEffectGUI();
    AAXEffectGUI(const AAXEffectGUI&) = delete;
    AAXEffectGUI& operator=(const AAXEffectGUI&) = delete;

    // The host's window for the view appears: the editor opens in it (an editor already open closes
    // first). kAAXErrorNullArgument without a container, kAAXErrorNotInitialised when no editor can
    // be made (no editor factory installed, or it made none). On the user-interface thread.
    AAXResult CreateViewContainer(AAXViewContainer* container);
    // The host's window goes: the editor closes with it. Nothing happens without an open editor.
    void DeleteViewContainer();
    // The open editor, or nullptr.
    AAXEditorView* View() const { return mView.get(); }

    // The open editor's size in pixels; while closed, the size it will open at.
    AAXViewSize GetViewSize() const;
    // kAAXErrorInvalidParameterID while no editor is open or for an ID without controls.
    AAXResult SetControlHighlightInfo(const char* id, bool highlighted, int color);

private:
    IPlugAAX& mPlug;
    std::unique_ptr<AAXEditorView> mView;
};

// The GUI factory of the description.
std::unique_ptr<AAXEffectGUI> MakeEffectGUI(IPlugAAX& plug);

} // namespace dyx
