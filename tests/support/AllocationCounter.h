#pragma once

#include <cstddef>

namespace dyx::test
{

// Counts calls of the global operator new on the calling thread while a scope is alive, so that
// a test can prove that real-time code does not allocate.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t Count() const;

private:
    std::size_t mStart;
};

} // namespace dyx::test
