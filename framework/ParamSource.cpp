/*
 * Looks up a change source's trace name in a fixed table.
 */
#include "framework/ParamSource.h"

namespace dyx
{

const char* ParamSourceName(ParamSource source)
{
    // Indexed by enumerator value, so the order must follow ParamSource.
    static constexpr const char* kNames[kNumParamSources] = {
        "Reset", "Host", "Preset", "UI", "Editor Delegate", "Recompile", "Unknown",
    };
    const int i = static_cast<int>(source);
    return (i >= 0 && i < kNumParamSources) ? kNames[i] : kNames[kNumParamSources - 1];
}

} // namespace dyx
