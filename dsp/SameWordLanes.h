#pragma once

namespace dyx
{

// One double held in both lanes of an SSE register. A recursion kept this way steps without
// moving words between lanes (the scalar intrinsics' set and extract cost a cycle each on the
// recursion's path), and a choice between two such values is a single masked or bitwise
// operation in the floating-point unit. Both lanes compute exactly what one scalar would.
using SameWordLanes = double __attribute__((vector_size(16)));

inline SameWordLanes BothLanes(double x)
{
    return SameWordLanes{x, x};
}

} // namespace dyx
