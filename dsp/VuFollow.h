#pragma once

#include <cmath>

namespace dyx
{

// The one-pole coefficient of the needle follower: 99 % of a step in 300 ms.
inline double VuFollowCoefficient(double sampleRate)
{
    return std::exp(-4.60517018599 / (sampleRate * 0.3));
}

// The follower step with its coefficient computed beforehand (it depends only on the sample rate,
// so a block computes it once).
inline double VuFollowStep(double& state, double x, double coefficient)
{
    double t = std::fabs(x);
    if (t > state)
    {
        t = t * 1.0125;
    }
    else
    {
        t = t * 0.9875;
    }
    state = (state - t) * coefficient + t;
    return state;
}

// The needle's ballistics: a one-pole follower covering 99 % of a step in 300 ms that aims 1.25 %
// beyond its input in the direction of travel, so that it reaches a new input in finite time and
// then dithers around it by a few millionths. The caller owns the state word.
inline double VuFollow(double& state, double x, double sampleRate)
{
    return VuFollowStep(state, x, VuFollowCoefficient(sampleRate));
}

} // namespace dyx
