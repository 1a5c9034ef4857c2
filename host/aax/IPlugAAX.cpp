#include "host/aax/IPlugAAX.h"

namespace dyx
{

IPlugAAX::IPlugAAX(const InstanceInfo& info, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config), mInstanceInfo(info)
{
}

} // namespace dyx
