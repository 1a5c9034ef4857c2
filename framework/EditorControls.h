#pragma once

namespace dyx
{

// The open editor as the plug-in reaches it: the controls bound to each parameter index.
class EditorControls
{
public:
    virtual ~EditorControls() = default;

    // A change the host made, as the parameter's real value; called on the framework's timer thread.
    virtual void SetParamValueFromHost(int paramIdx, double value) = 0;
    // The host's highlight of a parameter's controls (for instance while it is being automated).
    virtual void SetParamHighlight(int paramIdx, bool highlighted, int color) = 0;
    // A stored state was restored: any parameter may have changed, and the editor reads them all
    // again. Called on the host thread that restored it.
    virtual void OnParamValuesRestored() {}
};

} // namespace dyx
