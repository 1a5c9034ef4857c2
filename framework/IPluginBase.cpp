#include "framework/IPluginBase.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace dyx
{

IPluginBase::IPluginBase(const Config& config) : IGEditorDelegate(config.nParams), mConfig(config) {}

std::string IPluginBase::GetPluginVersionString() const
{
    const int v = mConfig.vendorVersion;
    return std::to_string((v >> 16) & 0xFFFF) + "." + std::to_string((v >> 8) & 0xFF) + "." +
           std::to_string(v & 0xFF);
}

bool IPluginBase::ChangeParam(int paramIdx, ParamValue value, ParamSource source)
{
    if (!StoreParamValue(paramIdx, value, source))
        return false;
    OnParamChange(paramIdx, source);
    return true;
}

void IPluginBase::ChangeAllParams(std::span<const double> values, ParamSource source)
{
    for (std::size_t i = 0; i < values.size(); ++i)
        StoreParamValue(static_cast<int>(i), ParamValue::Real(values[i]), source);
    OnParamReset(source);
}

bool IPluginBase::StoreParamValue(int paramIdx, ParamValue value, ParamSource source)
{
    IParam* param = GetParam(paramIdx);
    if (!param || std::isnan(value.value))
        return false;
    if (value.normalised)
        // A parameter's own shape need not map positions beyond 0..1 onto its bounds (a power curve
        // folds negative positions back into the range), so the ends are applied here.
        param->SetNormalisedValue(std::clamp(value.value, 0., 1.));
    else
        param->SetValue(value.value);
    if (source == ParamSource::kHost)
        HandHostChangeToEditor(paramIdx, param->GetValue());
    return true;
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
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(NParams()));
    int pos = startPos;
    for (int i = 0; i < NParams() && pos >= 0; ++i)
    {
        // A short read yields 0.0, which is limited into range; a stored NaN is ignored.
        double value = 0.0;
        pos = chunk.GetDouble(value, pos);
        values.push_back(value);
    }
    ChangeAllParams(values, ParamSource::kPreset);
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
