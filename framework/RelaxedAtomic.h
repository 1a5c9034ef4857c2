#pragma once

#include <atomic>

namespace dyx
{

// One word shared between a writer thread and the audio thread. Readers see the old or the new
// value whole; no ordering between different words is relied on, so relaxed ordering suffices.
template <typename T> class RelaxedAtomic
{
    static_assert(std::atomic<T>::is_always_lock_free, "shared words must be lock-free");

public:
    RelaxedAtomic() = default;
    explicit RelaxedAtomic(T value) : mValue(value) {}

    T Get() const { return mValue.load(std::memory_order_relaxed); }
    void Set(T value) { mValue.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> mValue{};
};

} // namespace dyx
