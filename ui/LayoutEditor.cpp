/*
 * Turns a table of rows into the live front panel. MakeEditorGraphics creates the graphics context
 * with the configured size and limits, and LayoutEditor then fills it: the shared pieces first,
 * then one control per row of kPanelControls, its class picked by the row's kind. Table order is
 * attach order, so moving a row changes what covers what. The parameter index ties a control to
 * the plug-in, and two rows may share one, as both kBypass switches do.
 */
#include "ui/LayoutEditor.h"

#include "plugin/DYXConfig.h"
#include "ui/graphics/IBKnobControl.h"
#include "ui/graphics/IBSwitchControl.h"
#include "ui/graphics/IBitmapControl.h"
#include "ui/resources/EditorImages.h"

#include <array>
#include <string>

namespace dyx
{

namespace
{

constexpr int kEditorFPS = 60;
constexpr float kInitialDrawScale = 1.f;

enum class PanelControlKind
{
    Knob,
    Switch,
    Needle,
};

struct PanelControl
{
    PanelControlKind kind;
    // Serves twice: it names the bitmap to load and is the key by which its frame count is found.
    const char* image;
    float x;
    float y;
    int paramIdx;
    // When true, the control gets the action function that shows the value bubble.
    bool showsBubble;
};

// Drawing order, bottom to top: the meter face lies under the needle, and the rest of the face is a
// second power switch.
constexpr std::array<PanelControl, 16> kPanelControls{{
    {PanelControlKind::Switch, "VM.png", 366.f, 26.f, kBypass, false},
    {PanelControlKind::Knob, "BKNOB.png", 136.f, 40.f, kInput, true},
    {PanelControlKind::Knob, "BKNOB.png", 690.f, 40.f, kOutput, true},
    {PanelControlKind::Knob, "MKNOB.png", 603.f, 19.f, kAttack, true},
    {PanelControlKind::Knob, "MKNOB.png", 823.f, 19.f, kRelease, true},
    {PanelControlKind::Knob, "SKNOB.png", 45.f, 190.f, kHighpass, true},
    {PanelControlKind::Knob, "SKNOB.png", 165.f, 190.f, kMidFreq, true},
    {PanelControlKind::Knob, "SKNOB.png", 287.f, 190.f, kMidGain, true},
    {PanelControlKind::Knob, "SKNOB.png", 408.f, 190.f, kHighFreq, true},
    {PanelControlKind::Knob, "SKNOB.png", 757.f, 190.f, kMix, true},
    {PanelControlKind::Knob, "SWKNOB.png", 276.f, 27.f, kRatio, true},
    {PanelControlKind::Switch, "SW.png", 865.f, 112.f, kBypass, false},
    {PanelControlKind::Switch, "OVER.png", 536.f, 192.f, kOversampling, true},
    {PanelControlKind::Switch, "INTSW.png", 60.f, 29.f, kInterstage, false},
    {PanelControlKind::Switch, "SW.png", 865.f, 192.f, kSidechain, false},
    {PanelControlKind::Needle, "NEEDLE.png", 391.f, 59.f, kMeter, false},
}};

// Nearly clear, so that the handle is found without spoiling the panel's corner.
constexpr IColor kTranslucent{10, 0, 0, 0};
constexpr float kCornerResizerSize = 20.f;
constexpr float kBubbleRoundness = 5.f;

} // namespace

std::unique_ptr<IGraphics> MakeEditorGraphics(GraphicsPlugLink& delegate,
                                              std::unique_ptr<DrawingBackend> backend)
{
    auto graphics = std::make_unique<IGraphics>(delegate, kDYXConfig.plugWidth, kDYXConfig.plugHeight,
                                                kEditorFPS, kInitialDrawScale, std::move(backend));
    // The limits are set before the context is handed out, so they are in place when EditorSession
    // applies a stored size.
    graphics->SetSizeConstraints(kDYXConfig.plugMinWidth, kDYXConfig.plugMaxWidth, kDYXConfig.plugMinHeight,
                                 kDYXConfig.plugMaxHeight);
    return graphics;
}

void LayoutEditor(IGraphics* pGraphics)
{
    // With no graphics context nothing is attached, and the caller is not told.
    if (!pGraphics)
        return;
    IGraphics& g = *pGraphics;
    g.AttachCornerResizer(EUIResizerMode::Scale, false, kTranslucent, COLOR_BLACK, COLOR_BLACK,
                          kCornerResizerSize);
    g.AttachBackground("BG.png");
    g.EnableMouseOver(true);
    g.EnableMultiTouch(true);
    g.AttachBubbleControl(IText(), COLOR_WHITE, COLOR_BLACK, kBubbleRoundness);
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

    for (const PanelControl& row : kPanelControls)
    {
        const IBitmap bitmap = g.LoadBitmap(row.image, EditorImageFrames(row.image), false, 0);
        std::unique_ptr<IControl> control;
        // The control starts out null and each kind has its own case to fill it. A new kind needs
        // a case here too, or a row of that kind would reach the lines below with a null control.
        switch (row.kind)
        {
        case PanelControlKind::Knob:
            control =
                std::make_unique<IBKnobControl>(row.x, row.y, bitmap, row.paramIdx, EDirection::Vertical, 4.);
            break;
        case PanelControlKind::Switch:
            control = std::make_unique<IBSwitchControl>(row.x, row.y, bitmap, row.paramIdx);
            break;
        case PanelControlKind::Needle:
            control = std::make_unique<IBitmapControl>(row.x, row.y, bitmap, row.paramIdx);
            break;
        }
        if (row.showsBubble)
            control->SetActionFunction(ShowBubbleVerticalActionFunc);
        // The action function has to be set before this line, because the move leaves the local
        // pointer null.
        g.AttachControl(std::move(control));
    }
}

} // namespace dyx
