#pragma once

namespace dyx
{

// Where a parameter change came from; passed along when a change is announced.
enum class ParamSource : int
{
    kReset = 0,
    kHost,
    kPreset,
    kUI,
    kDelegate,
    kRecompile,
    kUnknown,
};

inline constexpr int kNumParamSources = 7;

// The trace name of a source ("Host", "Preset", ...); "Unknown" for anything out of range.
const char* ParamSourceName(ParamSource source);

} // namespace dyx
