// The module's entry: the two plug-in descriptors and the C callbacks a host calls. Nothing may
// leave these callbacks as an exception; a host that gets none of them running sees NULL or an
// error status instead.

#include "bindings/lv2/LV2Instance.h"
#include "bindings/lv2shared/LV2URIs.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstring>

namespace dyx
{

namespace
{

// The handle is the LV2Instance pointer that Instantiate released, turned into void*, so the cast
// back must name exactly that type.
LV2Instance* Self(LV2_Handle handle)
{
    return static_cast<LV2Instance*>(handle);
}

// A descriptor holds a plain function pointer and the descriptor argument is ignored here, so the
// variant is fixed at compile time, with one instantiation per table entry.
template <LV2Variant variant>
LV2_Handle Instantiate(const LV2_Descriptor*, double sampleRate, const char*,
                       const LV2_Feature* const* features)
{
    try
    {
        // release() passes ownership to the host as a raw handle; from then on only Cleanup frees
        // the instance.
        return LV2Instance::Create(variant, sampleRate, features).release();
    }
    catch (...)
    {
        return nullptr;
    }
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* data)
{
    Self(instance)->ConnectPort(port, data);
}

void Activate(LV2_Handle instance)
{
    Self(instance)->Activate();
}

void Run(LV2_Handle instance, uint32_t sampleCount)
{
    Self(instance)->Run(sampleCount);
}

void Cleanup(LV2_Handle instance)
{
    delete Self(instance);
}

LV2_State_Status Save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const*)
{
    // The host calls through a C interface, which has no way to take an exception, so a throw
    // becomes a status here and in Restore.
    try
    {
        return Self(instance)->Save(store, handle);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status Restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t, const LV2_Feature* const*)
{
    try
    {
        return Self(instance)->Restore(retrieve, handle);
    }
    catch (...)
    {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2InlineDisplayImageSurface* RenderInlineDisplay(LV2_Handle instance, uint32_t maxWidth, uint32_t maxHeight)
{
    try
    {
        return Self(instance)->RenderInlineDisplay(maxWidth, maxHeight);
    }
    catch (...)
    {
        return nullptr;
    }
}

const void* ExtensionData(const char* uri)
{
    // Both tables are static because the host gets their addresses and uses them after this call
    // returns.
    static const LV2_State_Interface state = {Save, Restore};
    static const LV2InlineDisplayInterface inlineDisplay = {RenderInlineDisplay};
    // The text is compared, not the pointer, since the host passes its own copy of the URI. An
    // unknown or null URI gives null, which means the extension is not supported.
    if (uri && std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    if (uri && std::strcmp(uri, kLV2InlineDisplayInterfaceURI) == 0)
        return &inlineDisplay;
    return nullptr;
}

// The order sets the index a host asks for: 0 is mono, 1 is stereo. The null entry is the optional
// deactivate callback.
const LV2_Descriptor kDescriptors[] = {
    {kLV2MonoURI, Instantiate<LV2Variant::kMono>, ConnectPort, Activate, Run, nullptr, Cleanup,
     ExtensionData},
    {kLV2StereoURI, Instantiate<LV2Variant::kStereo>, ConnectPort, Activate, Run, nullptr, Cleanup,
     ExtensionData},
};

} // namespace

} // namespace dyx

// LV2_SYMBOL_EXPORT: extern "C" with default visibility, the one symbol the module shows.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    constexpr uint32_t count = sizeof dyx::kDescriptors / sizeof dyx::kDescriptors[0];
    // Hosts count up from 0 until they get null, so index 2 ends the listing.
    return index < count ? &dyx::kDescriptors[index] : nullptr;
}
