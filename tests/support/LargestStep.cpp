/*
 * Keeps one maximum across the channels, 0 when no pair is in range; frame 0 has no predecessor,
 * so the scan starts at 1.
 */
#include "tests/support/LargestStep.h"

#include <algorithm>
#include <cmath>

namespace dyx::test
{

float LargestStep(const std::vector<std::vector<float>>& channels, std::size_t from, std::size_t to)
{
    float largest = 0.f;
    for (const std::vector<float>& channel : channels)
        for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < channel.size(); ++i)
            largest = std::max(largest, std::fabs(channel[i] - channel[i - 1]));
    return largest;
}

} // namespace dyx::test
