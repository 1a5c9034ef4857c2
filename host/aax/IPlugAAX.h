#pragma once

#include "host/IPlugAPIBase.h"
#include "host/IPlugProcessor.h"

namespace dyx
{

// The plug-in base for the AAX-shaped host binding: the plug-in side (parameters, state,
// identity) and the audio side (IPlugProcessor) in one object.
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor
{
public:
    IPlugAAX(const InstanceInfo& info, const Config& config);

    const InstanceInfo& GetInstanceInfo() const { return mInstanceInfo; }

private:
    InstanceInfo mInstanceInfo;
};

} // namespace dyx
