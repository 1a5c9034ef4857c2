/*
 * Runs one LV2 editor instance over its own parameter table: Create reads the host's features,
 * opens an embedded or top-level window, then asks the plug-in for its editor block. Host values
 * enter through PortEvent, update the table or the meter reading and wait for the display tick;
 * control changes go the other way, through the table to the host's write function. Idle drives
 * window events, the tick, drawing and the sending of a changed block, in that order. Closing
 * keeps the last block in mBlock, so that a later opening starts from it.
 */
#include "bindings/lv2ui/LV2EditorUI.h"

#include "bindings/lv2shared/LV2Features.h"
#include "bindings/lv2shared/LV2PortValue.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "framework/EditorBlockRule.h"
#include "framework/IParam.h"
#include "framework/PlugFactory.h"
#include "ui/graphics/IGraphics.h"
#include "ui/graphics/ScreenScale.h"
#include "ui/graphics/X11EditorWindow.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dyx
{

namespace
{

// Exact comparison, scale included: the smallest difference counts as a change and makes
// SendEditorBlockIfChanged write to the plug-in.
bool SameBlock(const IEditorDelegate::EditorState& a, const IEditorDelegate::EditorState& b)
{
    return a.width == b.width && a.height == b.height && a.scale == b.scale;
}

// Room for one patch:Get or patch:Set of the editor block.
constexpr std::size_t kMessageBytes = 128;

} // namespace

std::unique_ptr<LV2EditorUI> LV2EditorUI::Create(const char* pluginURI, LV2UI_Write_Function write,
                                                 LV2UI_Controller controller,
                                                 const LV2_Feature* const* features)
{
    if (!pluginURI)
        return nullptr;
    LV2Variant variant;
    if (std::strcmp(pluginURI, kLV2MonoURI) == 0)
        variant = LV2Variant::kMono;
    else if (std::strcmp(pluginURI, kLV2StereoURI) == 0)
        variant = LV2Variant::kStereo;
    else
        return nullptr;

    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<LV2EditorUI> ui(new LV2EditorUI(variant, write, controller));
    // Must come before any window is opened: it supplies the parent, the scale factor and the
    // resize feature that opening uses.
    ui->ReadFeatures(features);
    if (ui->mParent != 0)
    {
        std::unique_ptr<X11EditorWindow> window = X11EditorWindow::Open(ui->mParent, ui->mScaleFactor);
        if (!window)
            return nullptr;
        ui->OpenEditor(std::move(window));
    }
    else if (ui->Show() != 0)
    {
        // No parent to sit in: a window of its own, so that every host gets a widget (the one
        // whose ui:showInterface decides when it shows hides it and shows it again).
        return nullptr;
    }
    ui->AskForEditorBlock();
    return ui;
}

// The initialisers rely on the declaration order in the class: mParams comes first because both
// mHandOff and mLayout are built from *mParams.
LV2EditorUI::LV2EditorUI(LV2Variant variant, LV2UI_Write_Function write, LV2UI_Controller controller)
    : mParams(MakePlugParameters()), mLayout(variant, *mParams), mWrite(write), mController(controller)
{
}

LV2EditorUI::~LV2EditorUI()
{
    // Ends the session while the members it can call back into through this object still exist.
    CloseEditor();
}

void LV2EditorUI::ReadFeatures(const LV2_Feature* const* features)
{
    // The feature's data pointer is itself the X11 window id, not the address of one.
    mParent = reinterpret_cast<std::uintptr_t>(FindLV2Feature(features, LV2_UI__parent));
    mHostResize = static_cast<const LV2UI_Resize*>(FindLV2Feature(features, LV2_UI__resize));
    // A feature without its function counts as missing, so that later code need only test the
    // struct pointer.
    if (mHostResize && !mHostResize->ui_resize)
        mHostResize = nullptr;
    mHostTouch = static_cast<const LV2UI_Touch*>(FindLV2Feature(features, LV2_UI__touch));
    if (mHostTouch && !mHostTouch->touch)
        mHostTouch = nullptr;

    const auto* map = static_cast<const LV2_URID_Map*>(FindLV2Feature(features, LV2_URID__map));
    // Without a usable map, neither the messages nor the option keys can be expressed as URIDs:
    // mMessages stays empty and mScaleFactor stays 0.
    if (!map || !map->map)
        return;
    mMessages.emplace(*map);

    const auto* options =
        static_cast<const LV2_Options_Option*>(FindLV2Feature(features, LV2_OPTIONS__options));
    const LV2_URID scaleFactor = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
    // The option array ends at an entry whose key is 0; a missing array skips the loop.
    for (const LV2_Options_Option* o = options; o && o->key; ++o)
    {
        // Type and size are both checked before the bytes are copied, since the value arrives as
        // an untyped pointer.
        if (o->key == scaleFactor && o->type == atomFloat && o->size == sizeof(float) && o->value)
        {
            float scale = 0.f;
            std::memcpy(&scale, o->value, sizeof scale);
            // A host's 16 or 1e30 is held to what a display has; NaN, infinities and 0 say nothing.
            if (const double limited = LimitScreenScale(scale); limited > 0.)
                mScaleFactor = limited;
        }
    }
}

LV2UI_Widget LV2EditorUI::Widget() const
{
    if (!mWindow)
        return nullptr;
    // LV2 passes an X11 window id in the widget pointer's own bits, hence the integer-to-pointer
    // cast.
    return reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(mWindow->WindowID()));
}

bool LV2EditorUI::OpenEditor(std::unique_ptr<X11EditorWindow> window)
{
    // Taken before the move below, which leaves the parameter null. The session owns the window
    // from then on, so this pointer may be used only while mSession lives.
    mWindow = window.get();
    // The block as last known; the editor limits what it cannot show.
    mSession = std::make_unique<EditorSession>(
        *this, std::move(window), mParams->IsUsableEditorState(mBlock) ? &mBlock : nullptr,
        [this](IGraphics& graphics)
        {
            for (int i = 0; i < mParams->NParams(); ++i)
            {
                const IParam* param = mParams->GetParam(i);
                if (param->GetKind() != kParamKindNone)
                    graphics.SetParamFromDelegate(i, param->GetNormalisedValue());
            }
            // The meter's current value is kept in mMeterReading, not in the table, so it
            // overrides what the loop above may have set for that index.
            if (mParams->MeterParamIdx() >= 0)
                graphics.SetParamFromDelegate(mParams->MeterParamIdx(), mMeterReading);
            graphics.SetAllControlsDirty();
        });
    // Drawn before the window is mapped further down, so that a picture is ready when it appears.
    mSession->Image().Redraw();
    // Opening is no change of the block: only what the user does afterwards goes to the plug-in.
    mSentBlock = CurrentEditorBlock();
    if (mHostResize)
        mHostResize->ui_resize(mHostResize->handle, mSession->Graphics().WindowWidth(),
                               mSession->Graphics().WindowHeight());
    mWindow->Map();
    return true;
}

void LV2EditorUI::CloseEditor()
{
    if (!mSession)
        return;
    // Must be read before the reset: without a session CurrentEditorBlock can only return the old
    // mBlock, and a size the user chose would be lost on hiding and showing.
    mBlock = CurrentEditorBlock();
    mSession.reset();
    mWindow = nullptr;
}

IEditorDelegate::EditorState LV2EditorUI::CurrentEditorBlock() const
{
    if (!mSession)
        return mBlock;
    return {mSession->Graphics().Width(), mSession->Graphics().Height(), mSession->Graphics().GetDrawScale()};
}

void LV2EditorUI::ApplyEditorBlock(const EditorState& block)
{
    // A block that is not set says nothing about a size (as when restoring a state into an open
    // editor); one the editor never writes (a damaged chunk) is ignored as a whole.
    if (!mParams->IsUsableEditorState(block))
        return;
    // Stored first for the case of a closed editor, where CurrentEditorBlock below returns this
    // very value. With an open editor the last line replaces it by the size the editor really
    // took, so that the next Idle sees no change and sends nothing back.
    mBlock = block;
    if (mSession)
    {
        mSession->Graphics().Resize(block.width, block.height, block.scale);
        mSession->Graphics().RescaleControls();
    }
    // The plug-in holds it already.
    mBlock = mSentBlock = CurrentEditorBlock();
}

void LV2EditorUI::AskForEditorBlock()
{
    if (!mMessages || !mWrite)
        return;
    // LV2 atoms need 64-bit alignment, which a plain byte array would not guarantee.
    alignas(8) std::uint8_t buffer[kMessageBytes];
    LV2_Atom_Forge forge;
    mMessages->InitForge(forge);
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    if (mMessages->WriteGet(forge))
    {
        const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer);
        // The size passed covers the atom's header as well as its body: a body of 40 bytes is sent
        // as 48.
        mWrite(mController, static_cast<std::uint32_t>(mLayout.EditorInputPort()), lv2_atom_total_size(atom),
               mMessages->EventTransfer(), atom);
    }
}

void LV2EditorUI::SendEditorBlockIfChanged()
{
    const EditorState block = CurrentEditorBlock();
    if (!mMessages || !mWrite || SameBlock(block, mSentBlock))
        return;
    alignas(8) std::uint8_t buffer[kMessageBytes];
    LV2_Atom_Forge forge;
    mMessages->InitForge(forge);
    lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
    if (!mMessages->WriteSet(forge, block))
        return;
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer);
    mWrite(mController, static_cast<std::uint32_t>(mLayout.EditorInputPort()), lv2_atom_total_size(atom),
           mMessages->EventTransfer(), atom);
    // Updated only after the write, so a block that could not be forged still differs and is tried
    // again on the next Idle.
    mSentBlock = mBlock = block;
}

void LV2EditorUI::PortEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    if (!buffer || port >= static_cast<std::uint32_t>(mLayout.PortCount()))
        return;
    const LV2PortLayout::Port& layoutPort = mLayout.Ports()[port];
    // Format 0 is LV2's plain control value, a single float; other formats are URIDs naming a
    // protocol.
    if (format == 0)
    {
        if (size != sizeof(float))
            return;
        float value = 0.f;
        std::memcpy(&value, buffer, sizeof value);
        // NaN has to be dropped here, because std::clamp would let it through to the meter.
        if (std::isnan(value))
            return;
        if (layoutPort.kind == LV2PortLayout::PortKind::kParameter)
        {
            // Only a change the table accepts is queued for the controls, and the value is read
            // back from the table, so both show the same number.
            if (mParams->ChangeParam(layoutPort.paramIdx, ParamValue::Real(RealFromPortValue(value)),
                                     ParamSource::kHost))
                mHandOff.SetParamValueFromHost(layoutPort.paramIdx,
                                               mParams->GetParam(layoutPort.paramIdx)->GetValue());
        }
        else if (layoutPort.kind == LV2PortLayout::PortKind::kMeter)
        {
            // Held to the range 0 to 1: a reading of 1.3 is stored as 1. It reaches the needle on
            // the next tick.
            mMeterReading = std::clamp(static_cast<double>(value), 0., 1.);
        }
        return;
    }
    if (layoutPort.kind == LV2PortLayout::PortKind::kEditorOutput && mMessages &&
        format == mMessages->EventTransfer())
    {
        EditorState block;
        if (mMessages->Read(static_cast<const LV2_Atom*>(buffer), size, block) ==
            LV2EditorBlockMessages::Kind::kSet)
            ApplyEditorBlock(block);
    }
}

int LV2EditorUI::Idle()
{
    // After a failure each call returns 1 until Show opens a new window; an editor that is merely
    // hidden returns 0.
    if (!mSession)
        return mWindowFailed ? 1 : 0;
    mWindow->ProcessEvents(mSession->Graphics());
    // Checked straight after the events, before anything is drawn into a window that may no longer
    // exist.
    if (mWindow->Failed())
    {
        // The X server went away or the host destroyed our window: the editor ends here (its
        // window is closed without a word to the server) and the host hears it is gone.
        mWindowFailed = true;
        CloseEditor();
        return 1;
    }
    if (mWindow->CloseRequested())
    {
        CloseEditor();
        return 1;
    }
    // Remembered before the tick, which may change it, to tell afterwards whether the host's
    // window must follow.
    const double screenScale = mSession->Graphics().GetScreenScale();
    mSession->Graphics().OnDisplayTick();
    // A new screen scale resizes the editor's window; the host's must follow.
    if (mSession->Graphics().GetScreenScale() != screenScale)
        EditorResizeFromUI(mSession->Graphics().WindowWidth(), mSession->Graphics().WindowHeight());
    mSession->Image().Redraw();
    // Comes last, so that a resize made by this call's events or tick is sent in the same call.
    SendEditorBlockIfChanged();
    return 0;
}

int LV2EditorUI::Show()
{
    // Also makes a repeated show harmless: an open editor is kept as it is.
    if (mParent != 0 || mSession)
        return 0;
    std::unique_ptr<X11EditorWindow> window =
        X11EditorWindow::OpenTopLevel(mParams->GetPluginName(), mScaleFactor);
    if (!window)
        return 1;
    mWindowFailed = false;
    OpenEditor(std::move(window));
    return 0;
}

int LV2EditorUI::Hide()
{
    // An embedded editor stays open, since its visibility belongs to the host's window.
    if (mParent == 0)
        CloseEditor();
    return 0;
}

int LV2EditorUI::HostResized(int width, int height)
{
    if (!mSession || width <= 0 || height <= 0)
        return 0;
    // The size the editor asked for itself, give or take the rounding of a scaled size.
    if (std::abs(width - mSession->Graphics().WindowWidth()) <= 1 &&
        std::abs(height - mSession->Graphics().WindowHeight()) <= 1)
        return 0;
    const double screenScale = mSession->Graphics().GetScreenScale();
    // The smaller ratio wins, so that the whole panel fits. For a 600 x 400 panel at screen scale
    // 1, a window of 1200 x 600 gives min(2, 1.5) = 1.5. The screen scale is divided out because
    // Resize takes the draw scale alone.
    const double scale = std::min(width / (mSession->Graphics().Width() * screenScale),
                                  height / (mSession->Graphics().Height() * screenScale));
    mSession->Graphics().Resize(mSession->Graphics().Width(), mSession->Graphics().Height(),
                                static_cast<float>(scale));
    mSession->Graphics().RescaleControls();
    return 0;
}

const IParam* LV2EditorUI::GetParam(int paramIdx) const
{
    return mParams->GetParam(paramIdx);
}

void LV2EditorUI::SendParameterValueFromUI(int paramIdx, double normalisedValue)
{
    // A parameter without a port gives a negative number, and nothing is changed or sent.
    const int port = mLayout.ParameterPort(paramIdx);
    if (port < 0 ||
        !mParams->ChangeParam(paramIdx, ParamValue::Normalised(normalisedValue), ParamSource::kUI))
        return;
    // Read back after the change, so the host receives the real value the table holds rather than
    // the control's normalised one.
    const float value = static_cast<float>(mParams->GetParam(paramIdx)->GetValue());
    if (mWrite)
        mWrite(mController, static_cast<std::uint32_t>(port), sizeof value, 0, &value);
}

void LV2EditorUI::Touch(int paramIdx, bool grabbed)
{
    // The host knows ports, not parameter indices, so the index is translated first.
    const int port = mLayout.ParameterPort(paramIdx);
    if (mHostTouch && port >= 0)
        mHostTouch->touch(mHostTouch->handle, static_cast<std::uint32_t>(port), grabbed);
}

void LV2EditorUI::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
    Touch(paramIdx, true);
}

void LV2EditorUI::EndInformHostOfParamChangeFromUI(int paramIdx)
{
    Touch(paramIdx, false);
}

void LV2EditorUI::EditorResizeFromUI(int viewWidth, int viewHeight)
{
    if (mHostResize)
        mHostResize->ui_resize(mHostResize->handle, viewWidth, viewHeight);
}

void LV2EditorUI::OnDisplayTick(IGraphics& graphics)
{
    // Queued host values are applied here; the meter bypasses the queue, so of several readings
    // between two ticks only the latest is shown.
    mHandOff.Apply(graphics);
    if (mParams->MeterParamIdx() >= 0)
        graphics.SetParamFromDelegate(mParams->MeterParamIdx(), mMeterReading);
}

} // namespace dyx
