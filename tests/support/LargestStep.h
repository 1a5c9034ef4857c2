#pragma once

#include <cstddef>
#include <vector>

namespace dyx::test
{

// The largest difference between neighbouring frames of any channel within [from, to) (frames
// past a channel's end are not looked at): how loud a click would be. A switch between two
// signals is click-free when it steps no further than the signals themselves do.
float LargestStep(const std::vector<std::vector<float>>& channels, std::size_t from, std::size_t to);

} // namespace dyx::test
