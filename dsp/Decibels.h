#pragma once

namespace dyx
{

// The decibel constants of the whole system, written as the decimal literals the results are defined
// with (recomputing them as 20 / ln 10 and so on would change the last bits).

// Natural logarithm of a linear level to decibels: 20 / ln 10.
inline constexpr double kLnToDb = 8.685889638065037;
// Decibels to the exponent of e: ln 10 / 20, so that a gain is exp(dB × kDbToLn).
inline constexpr double kDbToLn = 0.1151292546497;
// ln 0.01: a first-order follower covers 99 % of a step when its coefficient's power reaches 0.01.
inline constexpr double kLnOnePercent = -4.60517018599;

} // namespace dyx
