#pragma once

namespace dyx
{

// The processing sample: host buffers are 32-bit, everything between conversion in and out is 64-bit.
using sample = double;

} // namespace dyx
