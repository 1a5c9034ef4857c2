#pragma once

#include <cmath>

namespace dyx
{

// The needle's ballistics: a one-pole follower covering 99 % of a step in 300 ms that aims 1.25 %
// beyond its input in the direction of travel, so that it reaches a new input in finite time and
// then dithers around it by a few millionths. The caller owns the state word.
inline double VuFollow(double& state, double x, double sampleRate)
{
    const double c = std::exp(-4.60517018599 / (sampleRate * 0.3));
    double t = std::fabs(x);
    if (t > state)
    {
        t = t * 1.0125;
    }
    else
    {
        t = t * 0.9875;
    }
    state = (state - t) * c + t;
    return state;
}

} // namespace dyx
