#pragma once

#include <cstdint>

namespace dyx
{

// Result codes of the host-facing operations: 0 for success, negative for errors.
using AAXResult = std::int32_t;

inline constexpr AAXResult kAAXSuccess = 0;
inline constexpr AAXResult kAAXErrorInvalidParameterID = -20001;
inline constexpr AAXResult kAAXErrorInvalidChunkIndex = -20006;
inline constexpr AAXResult kAAXErrorInvalidChunkID = -20007;

// Codes of our own for cases the host interface has no number for.
// The host's data area is too small for the chunk; nothing was copied and the size field is 0.
inline constexpr AAXResult kAAXErrorChunkTooLarge = -20008;
// A pointer the operation needs (result, chunk record) was null; nothing changed.
inline constexpr AAXResult kAAXErrorNullArgument = -20009;
// No memory for the state's bytes; nothing was handed out and nothing changed.
inline constexpr AAXResult kAAXErrorOutOfMemory = -20010;
// A normalised value that is not a number; the parameter keeps its value on both sides.
inline constexpr AAXResult kAAXErrorInvalidParameterValue = -20011;
// An argument the operation cannot use: a channel count no component offers, a sample rate that
// is not a positive number, a second initialisation of the same instance.
inline constexpr AAXResult kAAXErrorInvalidArgument = -20012;
// The operation needs an instantiated, initialised effect and there is none.
inline constexpr AAXResult kAAXErrorNotInitialised = -20013;

} // namespace dyx
