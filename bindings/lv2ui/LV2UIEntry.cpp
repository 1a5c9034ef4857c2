// The user-interface module's entry: the X11 user interface's descriptor and the C callbacks a host
// calls. Nothing may leave these callbacks as an exception; a host gets NULL or an error status
// instead.

#include "bindings/lv2shared/LV2URIs.h"
#include "bindings/lv2ui/LV2EditorUI.h"

#include <lv2/ui/ui.h>

#include <cstring>

namespace dyx
{

namespace
{

LV2EditorUI* Self(LV2UI_Handle handle)
{
    return static_cast<LV2EditorUI*>(handle);
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginURI, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features)
{
    try
    {
        std::unique_ptr<LV2EditorUI> ui = LV2EditorUI::Create(pluginURI, write, controller, features);
        if (!ui)
            return nullptr;
        if (widget)
            *widget = ui->Widget();
        return ui.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

void Cleanup(LV2UI_Handle ui)
{
    delete Self(ui);
}

void PortEvent(LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    try
    {
        Self(ui)->PortEvent(port, size, format, buffer);
    }
    catch (...)
    {
    }
}

int Idle(LV2UI_Handle ui)
{
    try
    {
        return Self(ui)->Idle();
    }
    catch (...)
    {
        return 1;
    }
}

int Show(LV2UI_Handle ui)
{
    try
    {
        return Self(ui)->Show();
    }
    catch (...)
    {
        return 1;
    }
}

int Hide(LV2UI_Handle ui)
{
    try
    {
        return Self(ui)->Hide();
    }
    catch (...)
    {
        return 1;
    }
}

int Resize(LV2UI_Feature_Handle ui, int width, int height)
{
    try
    {
        return Self(ui)->HostResized(width, height);
    }
    catch (...)
    {
        return 1;
    }
}

const void* ExtensionData(const char* uri)
{
    static const LV2UI_Idle_Interface idle = {Idle};
    static const LV2UI_Show_Interface show = {Show, Hide};
    // The host's resize of our window: its handle is the user interface's.
    static const LV2UI_Resize resize = {nullptr, Resize};
    if (!uri)
        return nullptr;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0)
        return &show;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kLV2UIURI, Instantiate, Cleanup, PortEvent, ExtensionData};

} // namespace

} // namespace dyx

// LV2_SYMBOL_EXPORT: extern "C" with default visibility, the one symbol the module shows.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &dyx::kDescriptor : nullptr;
}
