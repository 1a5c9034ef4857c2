#pragma once

#include <cstdint>
#include <limits>

namespace dyx
{

// Truncates toward zero to a 32-bit signed integer. NaN and values outside the 32-bit range give the
// most negative integer, the value the processor's truncating conversion produces for them; tables
// and counters rely on that result, and a plain cast of such a value would be undefined behaviour.
inline std::int32_t TruncateToInt32(double x)
{
    // Both bounds are exact doubles; every x strictly between them truncates into the 32-bit range.
    if (x > -2147483649.0 && x < 2147483648.0)
    {
        return static_cast<std::int32_t>(x);
    }
    return std::numeric_limits<std::int32_t>::min();
}

} // namespace dyx
