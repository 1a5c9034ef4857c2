#pragma once

#include "ui/EditorParamHandOff.h"
#include "ui/graphics/GraphicsPlugLink.h"

#include <functional>
#include <string>

namespace dyx
{

class IPlugInstance;

// A plug-in instance as DYX's editor reaches it, whatever the binding: a change on a control becomes a
// parameter change from the user interface that the instance passes on to its host, presses become the
// host's touch and release, and the host's changes and highlights come back through a lock-free
// hand-off applied on each display tick, together with the published meter reading. While it exists
// the plug-in hands its editor changes to it; it must outlive the IGraphics that uses it.
class PluginEditorDelegate final : public GraphicsPlugLink
{
public:
    // The host's own handling of a press on a parameter (its index, modifier bits): true when it
    // took the press. Hosts with a view container connect it; by default the host takes nothing.
    using HostMouseDownHandler = std::function<bool(int paramIdx, int modifiers)>;
    // The host's view resize for a new physical editor size.
    using HostResizeHandler = std::function<void(int width, int height)>;

    explicit PluginEditorDelegate(IPlugInstance& plug);
    ~PluginEditorDelegate() override;
    PluginEditorDelegate(const PluginEditorDelegate&) = delete;
    PluginEditorDelegate& operator=(const PluginEditorDelegate&) = delete;

    void SetHostMouseDownHandler(HostMouseDownHandler handler) { mHostMouseDown = std::move(handler); }
    void SetHostResizeHandler(HostResizeHandler handler) { mHostResize = std::move(handler); }
    // Where the needle's reading comes from: the plug-in's published reading unless replaced (a
    // picture of the editor showing a chosen reading).
    using MeterSource = std::function<double()>;
    void SetMeterSource(MeterSource source) { mMeterSource = std::move(source); }

    IPlugInstance& Plugin() const { return mPlug; }
    EditorParamHandOff& HandOff() { return mHandOff; }

    // A new editor shows every parameter's current value.
    void OnUIOpen(IGraphics& graphics);

    const IParam* GetParam(int paramIdx) const override;
    void SendParameterValueFromUI(int paramIdx, double normalisedValue) override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    bool OfferParamMouseDownToHost(int paramIdx, int modifiers) override;
    void EditorResizeFromUI(int viewWidth, int viewHeight) override;
    void OnDisplayTick(IGraphics& graphics) override;

private:
    IPlugInstance& mPlug;
    EditorParamHandOff mHandOff;
    HostMouseDownHandler mHostMouseDown;
    HostResizeHandler mHostResize;
    MeterSource mMeterSource;
};

} // namespace dyx
