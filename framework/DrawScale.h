#pragma once

namespace dyx
{

// The editor's draw scale stays between half and twice the panel's size, wherever a scale comes from
// (the corner handle, a stored chunk, a host, the command line).
inline constexpr double kMinDrawScale = 0.5;
inline constexpr double kMaxDrawScale = 2.;

} // namespace dyx
