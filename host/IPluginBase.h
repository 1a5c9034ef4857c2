#pragma once

#include "host/Config.h"
#include "host/IGEditorDelegate.h"
#include "host/ParamSource.h"

#include <string>

namespace dyx
{

// The plug-in's identity from its configuration record, and the announcement of parameter changes.
class IPluginBase : public IGEditorDelegate
{
public:
    explicit IPluginBase(const Config& config);

    const char* GetPluginName() const { return mConfig.pluginName; }
    const char* GetProductName() const { return mConfig.productName; }
    const char* GetMfrName() const { return mConfig.mfrName; }
    int GetPluginVersion() const { return mConfig.vendorVersion; }
    // "major.minor.patch" of the packed version.
    std::string GetPluginVersionString() const;
    std::int32_t GetUniqueID() const { return mConfig.uniqueID; }
    std::int32_t GetMfrID() const { return mConfig.mfrID; }
    const Config& GetConfig() const { return mConfig; }

    // Announces a change of one parameter; the plug-in reacts in OnParamChange(index).
    virtual void OnParamChange(int paramIdx, ParamSource source);
    // The plug-in's single-index change hook.
    virtual void OnParamChange(int /*paramIdx*/) {}
    // Announces every parameter in index order.
    void OnParamReset(ParamSource source);

private:
    Config mConfig;
};

} // namespace dyx
