#pragma once

#include <algorithm>
#include <cmath>

namespace dyx
{

// Every screen scale from outside (a host's ui:scaleFactor, Xft.dpi / 96, a command line) is held
// to the range a display really has: at 4 the largest editor window is 1910 x 516 units x 2 x 4 =
// 15280 x 4128 pixels, well within the 16-bit sizes X addresses and a few hundred megabytes of
// image at most. 0 (or anything that is not a positive finite number) means "not known".
inline constexpr double kMinScreenScale = 0.5;
inline constexpr double kMaxScreenScale = 4.;

inline double LimitScreenScale(double scale)
{
    if (!(scale > 0.) || !std::isfinite(scale))
        return 0.;
    return std::clamp(scale, kMinScreenScale, kMaxScreenScale);
}

// The largest side of a window X can address (a 16-bit signed coordinate).
inline constexpr int kMaxWindowSide = 32767;

} // namespace dyx
