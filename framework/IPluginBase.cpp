#include "framework/IPluginBase.h"

#include <cmath>

namespace dyx
{

IPluginBase::IPluginBase(const Config& config) : IGEditorDelegate(config.nParams), mConfig(config) {}

std::string IPluginBase::GetPluginVersionString() const
{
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

bool IPluginBase::SerializeParams(ChunkBuffer& chunk) const
{
    for (int i = 0; i < NParams(); ++i)
    {
        if (!chunk.PutDouble(GetParam(i)->GetValue()))
            return false;
    }
    return true;
}

int IPluginBase::UnserializeParams(const ChunkBuffer& chunk, int startPos)
{
    int pos = startPos;
    for (int i = 0; i < NParams() && pos >= 0; ++i)
    {
        // A short read yields 0.0, which SetValue limits into range; a stored NaN is ignored.
        double value = 0.0;
        pos = chunk.GetDouble(value, pos);
        GetParam(i)->SetValue(value);
    }
    OnParamReset(ParamSource::kPreset);
    return pos;
}

bool IPluginBase::CompareStoredState(const ChunkBuffer& stored) const
{
    int pos = kEditorStateSize;
    for (int i = 0; i < NParams(); ++i)
    {
        double storedValue = 0.0;
        pos = stored.GetDouble(storedValue, pos);
        if (pos < 0)
            return false;
        // Hosts round-trip values through single precision, so only differences that survive
        // that rounding count.
        const float current = static_cast<float>(GetParam(i)->GetValue());
        const float restored = static_cast<float>(storedValue);
        if (!(std::fabs(current - restored) < 1e-5))
            return false;
    }
    return true;
}

} // namespace dyx
