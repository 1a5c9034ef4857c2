#pragma once

#include <string>

namespace dyx
{

struct BurstTrace;
struct CurveSettings;
struct SidechainResponse;
struct StaticCurves;

// The pictures of `dyx curves`, drawn like the render's --plot. Each throws a Failure naming
// `displayName` when its PNG cannot be written to `path`.

// Output level and gain reduction against input level, the settings' ratio beside the others.
void WriteTransferPicture(const StaticCurves& curves, const CurveSettings& settings, const std::string& path,
                          const std::string& displayName);
// The detector's sensitivity against frequency, at the settings and with its filters at their defaults.
void WriteSidechainPicture(const SidechainResponse& response, const CurveSettings& settings,
                           const std::string& path, const std::string& displayName);
// The gain reduction as the tone burst starts (attack) and as it ends (release).
void WriteBurstPicture(const BurstTrace& trace, const CurveSettings& settings, const std::string& path,
                       const std::string& displayName);

// The picture's size, for all three.
inline constexpr int kCurvePictureWidth = 1200;
inline constexpr int kCurvePictureHeight = 640;

} // namespace dyx
