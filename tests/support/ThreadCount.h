#pragma once

#include <filesystem>

namespace dyx::test
{

// The threads of this process, as the kernel lists them.
inline int ThreadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

} // namespace dyx::test
