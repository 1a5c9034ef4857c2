#pragma once

#include "dsp/Decibels.h"
#include "dsp/SameWordLanes.h"

#include <cmath>

namespace dyx
{

// The one-pole coefficient of the needle follower: 99 % of a step in 300 ms.
inline double VuFollowCoefficient(double sampleRate)
{
    return std::exp(kLnOnePercent / (sampleRate * 0.3));
}

// The follower step with its coefficient computed beforehand (it depends only on the sample rate,
// so a block computes it once), on the state held in both lanes.
inline SameWordLanes VuFollowLanes(SameWordLanes state, double x, double coefficient)
{
    // The needle dithers around a steady input, so the direction changes nearly every sample.
    // Both possible steps are computed, each exactly as written, and the direction picks one by a
    // mask (compilers turn a plain conditional choice on scalars back into a jump the processor
    // would mispredict); the recursion then waits only for its own subtraction, product and sum,
    // the comparison running beside them.
    const SameWordLanes level = BothLanes(std::fabs(x));
    const SameWordLanes up = level * 1.0125;
    const SameWordLanes down = level * 0.9875;
    const SameWordLanes stepUp = (state - up) * coefficient + up;
    const SameWordLanes stepDown = (state - down) * coefficient + down;
    return level > state ? stepUp : stepDown;
}

// The same step with the aim chosen first, then the one step toward it: the same bits in fewer
// instructions, for builds that run few instructions at a time, at the price of the choice on
// the recursion's path.
inline SameWordLanes VuFollowLanesAimFirst(SameWordLanes state, double x, double coefficient)
{
    const SameWordLanes level = BothLanes(std::fabs(x));
    const SameWordLanes up = level * 1.0125;
    const SameWordLanes down = level * 0.9875;
    const SameWordLanes aim = level > state ? up : down;
    return (state - aim) * coefficient + aim;
}

inline double VuFollowStep(double& state, double x, double coefficient)
{
    state = VuFollowLanes(BothLanes(state), x, coefficient)[0];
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
