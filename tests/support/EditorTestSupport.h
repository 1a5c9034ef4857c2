#pragma once

#include "plugin/DYX.h"
#include "ui/graphics/CairoBackend.h"
#include "ui/graphics/GraphicsPlugLink.h"
#include "ui/graphics/IGraphics.h"
#include "ui/graphics/PlatformWindow.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dyx::test
{

// Positions of the panel's controls in the editor's list: the background first, then the table of
// the layout in order.
enum PanelIndex : int
{
    kPanelBackground = 0,
    kPanelMeterFace,
    kPanelInput,
    kPanelOutput,
    kPanelAttack,
    kPanelRelease,
    kPanelHighpass,
    kPanelMidFreq,
    kPanelMidGain,
    kPanelHighFreq,
    kPanelMix,
    kPanelRatio,
    kPanelPower,
    kPanelOversampling,
    kPanelInterstage,
    kPanelSidechain,
    kPanelNeedle,
    kPanelCount
};

// What the editor told the plug-in, in order.
struct DelegateEvent
{
    enum class Kind
    {
        kBegin,
        kValue,
        kEnd,
        kHostMouseDown,
        kResize,
    };
    Kind kind;
    int paramIdx; // the width for kResize
    double value; // the modifier bits for kHostMouseDown, the height for kResize
    bool operator==(const DelegateEvent&) const = default;
};

// A plug-in side that records everything and takes presses only when told to; the parameters are
// DYX's own and take the values the editor sends.
class RecordingDelegate : public GraphicsPlugLink
{
public:
    explicit RecordingDelegate(DYX& plug) : mPlug(plug) {}

    const IParam* GetParam(int paramIdx) const override { return mPlug.GetParam(paramIdx); }
    void SendParameterValueFromUI(int paramIdx, double normalisedValue) override;
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    bool OfferParamMouseDownToHost(int paramIdx, int modifiers) override;
    void EditorResizeFromUI(int viewWidth, int viewHeight) override;

    std::vector<DelegateEvent> events;
    bool hostTakesPresses = false;

private:
    DYX& mPlug;
};

// A window that records what the editor asks of it and reports the screen scale it is told.
class RecordingWindow : public PlatformWindow
{
public:
    void HideMouseCursor(bool hide) override;
    void MoveMouseCursor(float x, float y) override;
    void SetMouseCursor(ECursor cursor) override { cursor_ = cursor; }
    void ResizeWindow(int width, int height) override;
    double GetExactScreenScale() const override { return screenScale; }

    double screenScale = 0.;
    bool cursorHidden = false;
    int hideCalls = 0;
    std::vector<std::pair<float, float>> moves;
    ECursor cursor_ = ECursor::Arrow;
    int width = 0;
    int height = 0;
};

// DYX's whole editor, laid out and drawn into an image of its physical size, with every control
// showing its parameter's current value.
class PanelFixture
{
public:
    explicit PanelFixture(double screenScale = 1., float drawScale = 1.f);
    ~PanelFixture();

    IControl& Control(int panelIndex) const;
    // Draws everything into an image of the window's current physical size.
    void DrawAll();
    std::uint32_t Pixel(int x, int y) const;
    cairo_surface_t* Image() const { return mImage; }

    DYX plug;
    RecordingDelegate delegate{plug};
    RecordingWindow window;
    CairoBackend* backend = nullptr;
    std::unique_ptr<IGraphics> graphics;

private:
    cairo_surface_t* mImage = nullptr;
};

// Mouse states.
IMouseMod LeftButton();
IMouseMod WithCtrl(IMouseMod mod);
IMouseMod WithShift(IMouseMod mod);

// A press, a vertical drag of `dy` logical units from the control's centre, and the release.
void DragVertically(IGraphics& g, const IControl& control, float dy, const IMouseMod& mod);
void Click(IGraphics& g, float x, float y, const IMouseMod& mod);

// An embedded PNG decoded by Cairo's own loader (libpng), as an independent reference: premultiplied
// ARGB words. Null when the resource is missing.
cairo_surface_t* LoadEmbeddedPng(const std::string& storedName);
std::uint32_t SurfacePixel(cairo_surface_t* surface, int x, int y);

} // namespace dyx::test
