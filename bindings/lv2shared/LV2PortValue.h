#pragma once

#include <charconv>

namespace dyx
{

// Control ports carry single-precision values, parameters double ones. A port value widened as it
// stands would turn a setting of 12.3 into 12.300000190734863 and sound different from the same
// setting made anywhere else; the shortest decimal that reads back as the port's float is what the
// user typed or the host stored, so that decimal is the parameter's value. Allocation-free.
inline double RealFromPortValue(float portValue)
{
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, portValue);
    double real = static_cast<double>(portValue);
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, real);
    return real;
}

} // namespace dyx
