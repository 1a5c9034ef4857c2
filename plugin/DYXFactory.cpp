#include "framework/PlugFactory.h"
#include "framework/aax/AAXPlugFactory.h"
#include "plugin/DYX.h"

#include <mutex>

namespace dyx
{

std::unique_ptr<IPlugAAX> MakePlug(const InstanceInfo& info)
{
    // Hosts may create instances from several threads; they are made one at a time.
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    return std::make_unique<DYX>(info);
}

std::unique_ptr<IPlugInstance> MakePlugInstance(const InstanceInfo& info)
{
    return MakePlug(info);
}

const AAXPlugIdentity& GetPlugAAXIdentity()
{
    // One native and one AudioSuite type per offered layout: mono, then stereo.
    static const AAXPlugIdentity identity{
        .config = &kDYXConfig,
        .effectIDPrefix = "com.quenrith",
        .category = kAAXCategoryDynamics,
        .nativeIDs = {FourCharCode("IEF1"), FourCharCode("IEF2")},
        .audioSuiteIDs = {FourCharCode("IEA1"), FourCharCode("IEA2")},
    };
    return identity;
}

} // namespace dyx
