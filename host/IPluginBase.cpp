/*
 * Funnels parameter announcements that carry a source into the plug-in's single-index hook,
 * dropping the source.
 */
#include "host/IPluginBase.h"

namespace dyx
{

IPluginBase::IPluginBase(const Config& config) : IGEditorDelegate(config.nParams), mConfig(config)
{
}

std::string IPluginBase::GetPluginVersionString() const
{
    // Major is the upper 16 bits, minor and patch one byte each: 0x00010203 reads "1.2.3".
    const int v = mConfig.vendorVersion;
    return std::to_string((v >> 16) & 0xFFFF) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string(v & 0xFF);
}

void IPluginBase::OnParamChange(int paramIdx, ParamSource)
{
    OnParamChange(paramIdx);
}

void IPluginBase::OnParamReset(ParamSource source)
{
    for (int i = 0; i < NParams(); ++i)
        OnParamChange(i, source);
}

} // namespace dyx
