#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace dyx
{

// Host changes waiting for the editor: a fixed ring of 512 (index, real value) pairs. Any number of
// host threads push and the framework's timer drains, without locks: each slot carries a sequence
// number that tells whose turn it is, so a pair is only read after its writer has finished with it.
// A pair that finds the ring full is dropped; the editor shows the newer values once they arrive.
class EditorParamQueue
{
public:
    static constexpr std::size_t kCapacity = 512;

    struct Change
    {
        int paramIdx = 0;
        double value = 0.;
    };

    EditorParamQueue();

    // False when the ring is full and the change was dropped.
    bool Push(const Change& change);
    // False when the ring is empty.
    bool Pop(Change& change);
    // Pairs waiting; exact only while nobody pushes or pops.
    std::size_t Size() const;

private:
    static_assert((kCapacity & (kCapacity - 1)) == 0, "positions wrap with a mask");

    struct Slot
    {
        std::atomic<std::size_t> sequence{0};
        Change change;
    };

    std::array<Slot, kCapacity> mSlots;
    // Writers and the reader touch different counters; keep them on different cache lines.
    alignas(64) std::atomic<std::size_t> mPushPosition{0};
    alignas(64) std::atomic<std::size_t> mPopPosition{0};
};

} // namespace dyx
