#pragma once

#include "bindings/lv2shared/LV2EditorBlockMessages.h"
#include "bindings/lv2shared/LV2PortLayout.h"
#include "framework/IPluginBase.h"
#include "ui/EditorParamHandOff.h"
#include "ui/EditorSession.h"
#include "ui/graphics/GraphicsPlugLink.h"

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace dyx
{

class IGraphics;
class X11EditorWindow;

// DYX's editor as an LV2 X11 user interface. It holds its own copy of the parameter table
// (MakePlugParameters: it runs without the processing chain, possibly in another process): values arrive as
// port events and reach the controls through the same hand-off the plug-in's own editor uses, on the next
// display tick; a change on a control goes to the host as the parameter's real value through the write
// function, between touch grab and release where the host offers ui:touch. The meter port moves the
// needle. The display tick runs from the host's idle calls; there is no thread of its own.
//
// The editor sits in the host's ui:parent window, or, given none, in a top-level window of its own
// from instantiation on, which ui:showInterface hides and shows again. Its size and scale (the editor block)
// come from the plug-in when it opens (patch:Get on the control port, answered on the notify port) and go
// back to it after every resize, so that they are kept in the plug-in's state; without urid:map there is no
// such route and the editor opens at its default size.
//
// Everything here runs on the host's user-interface thread.
class LV2EditorUI final : public GraphicsPlugLink
{
public:
    // nullptr when the plug-in URI is not one of ours or its window cannot be made.
    static std::unique_ptr<LV2EditorUI> Create(const char* pluginURI, LV2UI_Write_Function write,
                                               LV2UI_Controller controller,
                                               const LV2_Feature* const* features);
    ~LV2EditorUI() override;
    LV2EditorUI(const LV2EditorUI&) = delete;
    LV2EditorUI& operator=(const LV2EditorUI&) = delete;

    // The editor window's X11 id (embedded, or its own); 0 while a window of its own is hidden.
    LV2UI_Widget Widget() const;
    void PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    // One display tick: waiting window events, host values, the meter, drawing. 1 once the user
    // closed a top-level window, else 0.
    int Idle();
    // ui:showInterface: a top-level window of its own (nothing to do while embedded).
    int Show();
    int Hide();
    // The host's window got this size in pixels: the panel scales to fit it.
    int HostResized(int width, int height);

    // For inspection.
    bool IsOpen() const { return mSession != nullptr; }
    IGraphics* Graphics() const { return mSession ? &mSession->Graphics() : nullptr; }
    const IParam* Param(int paramIdx) const { return mParams->GetParam(paramIdx); }

    // GraphicsPlugLink
    const IParam* GetParam(int paramIdx) const override;
    void SendParameterValueFromUI(int paramIdx, double normalisedValue) override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    void EditorResizeFromUI(int viewWidth, int viewHeight) override;
    void OnDisplayTick(IGraphics& graphics) override;

private:
    using EditorState = IEditorDelegate::EditorState;

    LV2EditorUI(LV2Variant variant, LV2UI_Write_Function write, LV2UI_Controller controller);
    void ReadFeatures(const LV2_Feature* const* features);
    bool OpenEditor(std::unique_ptr<X11EditorWindow> window);
    void CloseEditor();
    void ApplyEditorBlock(const EditorState& block);
    EditorState CurrentEditorBlock() const;
    void AskForEditorBlock();
    void SendEditorBlockIfChanged();
    void Touch(int paramIdx, bool grabbed);

    std::unique_ptr<IPluginBase> mParams;
    EditorParamHandOff mHandOff{*mParams};
    LV2PortLayout mLayout;
    LV2UI_Write_Function mWrite;
    LV2UI_Controller mController;

    // From the host's features; each may be missing.
    unsigned long mParent = 0;
    const LV2UI_Resize* mHostResize = nullptr;
    const LV2UI_Touch* mHostTouch = nullptr;
    std::optional<LV2EditorBlockMessages> mMessages;
    double mScaleFactor = 0.; // ui:scaleFactor; 0: the display's own (Xft.dpi / 96)
    // The window failed (X server gone, window destroyed): idle() reports it until a new one opens.
    bool mWindowFailed = false;

    double mMeterReading = 0.;
    // The editor block as last known (the plug-in's, or the editor's own after a resize), and as
    // last sent to the plug-in; zeros until known.
    EditorState mBlock;
    EditorState mSentBlock;

    // The open editor: from instantiation on, and for a window of its own until hidden.
    std::unique_ptr<EditorSession> mSession;
    X11EditorWindow* mWindow = nullptr; // owned by mSession
};

} // namespace dyx
