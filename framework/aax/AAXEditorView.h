#pragma once

#include "framework/IEditorDelegate.h"
#include "framework/aax/AAXViewSize.h"

#include <memory>

namespace dyx
{

class AAXViewContainer;
class IPlugAAX;

// The plug-in's open editor as the host binding holds it while the host's view exists. Made by the
// editor factory (SetEditorFactory); the framework knows nothing of how it draws. Destroying it closes the
// editor, which remembers its size and scale in the plug-in.
class AAXEditorView
{
public:
    using EditorState = IEditorDelegate::EditorState;

    virtual ~AAXEditorView() = default;

    // On the user-interface thread. The host calls these from its event loop: ProcessEvents when the
    // editor's window has input waiting (EventFd readable), OnDisplayTick once per display refresh.
    virtual void ProcessEvents() {}
    virtual void OnDisplayTick() = 0;
    // The descriptor the host waits on for the editor's window events; -1 when it has none.
    virtual int EventFd() const { return -1; }

    // From any thread. The size and draw scale a stored state keeps, and the view's size in pixels.
    virtual EditorState GetEditorState() const = 0;
    virtual AAXViewSize GetViewSize() const = 0;
    // A restored state's size and scale: applied at once on the user-interface thread, from any
    // other thread at the next display tick (the editor's objects belong to its own thread).
    virtual void ResizeEditor(const EditorState& state) = 0;
};

// Makes the editor of `plug` inside the container's window; nullptr when the plug-in has no editor.
using AAXEditorFactory = std::unique_ptr<AAXEditorView> (*)(IPlugAAX& plug, AAXViewContainer& container);

// The plug-in reaches its editor through this hook, installed by the editor library (as the host
// reaches the plug-in through MakePlug), so that the framework and plugin/ never depend on ui/. Until it is
// installed no view can open.
void SetEditorFactory(AAXEditorFactory factory);
AAXEditorFactory GetEditorFactory();

} // namespace dyx
