#include "framework/EditorParamQueue.h"

namespace dyx
{

EditorParamQueue::EditorParamQueue()
{
    for (std::size_t i = 0; i < kCapacity; ++i)
        mSlots[i].sequence.store(i, std::memory_order_relaxed);
}

bool EditorParamQueue::Push(const Change& change)
{
    std::size_t position = mPushPosition.load(std::memory_order_relaxed);
    for (;;)
    {
        Slot& slot = mSlots[position & (kCapacity - 1)];
        const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto lead = static_cast<std::ptrdiff_t>(sequence - position);
        if (lead == 0)
        {
            // The slot is free for this position; claim it before another writer does.
            if (mPushPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                slot.change = change;
                slot.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (lead < 0)
        {
            // The slot still holds the pair written one lap ago: the ring is full.
            return false;
        }
        else
        {
            position = mPushPosition.load(std::memory_order_relaxed);
        }
    }
}

bool EditorParamQueue::Pop(Change& change)
{
    std::size_t position = mPopPosition.load(std::memory_order_relaxed);
    for (;;)
    {
        Slot& slot = mSlots[position & (kCapacity - 1)];
        const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto lead = static_cast<std::ptrdiff_t>(sequence - (position + 1));
        if (lead == 0)
        {
            if (mPopPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
            {
                change = slot.change;
                // Hand the slot back to the writers of the next lap.
                slot.sequence.store(position + kCapacity, std::memory_order_release);
                return true;
            }
        }
        else if (lead < 0)
        {
            return false; // nothing written at this position yet
        }
        else
        {
            position = mPopPosition.load(std::memory_order_relaxed);
        }
    }
}

std::size_t EditorParamQueue::Size() const
{
    const std::size_t pushed = mPushPosition.load(std::memory_order_relaxed);
    const std::size_t popped = mPopPosition.load(std::memory_order_relaxed);
    return pushed > popped ? pushed - popped : 0;
}

} // namespace dyx
