#pragma once

namespace dyx
{

class IGraphics;
class IParam;

// The plug-in as the graphics context and its controls reach it: their one link to the parameters,
// the host and the display tick (the editor-delegate bases own the parameter list; this only
// reaches it).
class GraphicsPlugLink
{
public:
    virtual ~GraphicsPlugLink() = default;

    // The parameter at an index, or nullptr for one the plug-in does not have.
    virtual const IParam* GetParam(int paramIdx) const = 0;
    // A change the user made on a control: the plug-in takes it as a change from the user interface
    // and passes it on to the host.
    virtual void SendParameterValueFromUI(int paramIdx, double normalisedValue) = 0;
    // The host learns that the user holds a parameter (automation touch) and lets go of it.
    virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) = 0;
    virtual void EndInformHostOfParamChangeFromUI(int paramIdx) = 0;
    // A press on a control bound to a parameter is first offered to the host (its own shortcuts on
    // parameters); true when the host took it. `modifiers` holds HostMouseModifiers bits.
    virtual bool OfferParamMouseDownToHost(int /*paramIdx*/, int /*modifiers*/) { return false; }
    // The editor asks the host to give its view this size in physical pixels.
    virtual void EditorResizeFromUI(int /*viewWidth*/, int /*viewHeight*/) {}
    // Once per display tick on the user-interface thread, before anything is drawn: values the host
    // changed, highlights and the meter reading reach the controls here.
    virtual void OnDisplayTick(IGraphics& /*graphics*/) {}
};

} // namespace dyx
