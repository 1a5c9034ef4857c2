/*
 * Replaces the global operator new and delete with malloc and free, and counts allocations on a
 * thread while a counter lives there. A counter notes the thread's running total when built and
 * reports the growth since, so nested counters can share one total.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local std::size_t tAllocations = 0;
thread_local int tActiveCounters = 0;

void* Allocate(std::size_t size)
{
    if (tActiveCounters > 0)
        ++tAllocations;
    // malloc(0) may return null, which would pass for exhaustion.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace dyx::test
{

AllocationCounter::AllocationCounter() : mStart(tAllocations)
{
    ++tActiveCounters;
}

AllocationCounter::~AllocationCounter()
{
    --tActiveCounters;
}

std::size_t AllocationCounter::Count() const
{
    return tAllocations - mStart;
}

} // namespace dyx::test
