#pragma once

#include "framework/IEditorDelegate.h"
#include "framework/IPluginBase.h"
#include "plugin/DYXConfig.h"

namespace dyx
{

// DYX's parameter table: names, ranges, steps, labels, shapes and display texts by index. The
// plug-in declares its parameters with it, and so does its LV2 user interface, which holds a list
// of its own because it runs in another library (or process) without the processing chain.
void DeclareDYXParameters(IEditorDelegate& plugin);

// DYX's parameters without the plug-in: its identity and parameter table, what a user interface in a
// library of its own binds its controls to (MakePlugParameters).
class DYXParameterList final : public IPluginBase
{
public:
    DYXParameterList() : IPluginBase(kDYXConfig) { DeclareDYXParameters(*this); }
};

// DYX as a host's description shows it before any instance exists: its identity, its parameters,
// its text and its factory presets, without a line of processing (MakePlugDescription).
class DYXDescription final : public IPluginBase
{
public:
    DYXDescription() : IPluginBase(kDYXConfig) { DeclareDYXParameters(*this); }

    ProductText GetProductText() const override;
    std::vector<FactoryPresetRecord> GetFactoryPresets() const override;
};

} // namespace dyx
