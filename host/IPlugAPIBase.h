#pragma once

#include "host/IPluginBase.h"

namespace dyx
{

// The layer through which a plug-in talks to its host's API.
class IPlugAPIBase : public IPluginBase
{
public:
    explicit IPlugAPIBase(const Config& config) : IPluginBase(config) {}
};

} // namespace dyx
