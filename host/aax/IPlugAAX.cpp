/*
 * Serves the plug-in's whole state to the host as a single chunk. The size query and the read each
 * serialise the current state afresh; nothing is kept between them, so the read checks the host's
 * capacity itself. Restoring and comparing first copy the record's readable bytes into a buffer of
 * their own and work on that copy.
 */
#include "host/aax/IPlugAAX.h"

#include <cstring>

namespace dyx
{

namespace
{

// Copies exactly the bytes the host's record may be read for; false when they do not fit in memory.
bool CopyReadableBytes(const AAXChunk& chunk, ChunkBuffer& buffer)
{
    return buffer.PutBytes(chunk.data, chunk.ReadableBytes());
}

} // namespace

IPlugAAX::IPlugAAX(const InstanceInfo& info, const Config& config)
    : IPlugAPIBase(config), IPlugProcessor(config), mInstanceInfo(info)
{
}

AAXResult IPlugAAX::GetNumberOfChunks(std::int32_t* numChunks) const
{
    if (!numChunks)
        return kAAXErrorNullArgument;
    *numChunks = 1;
    return kAAXSuccess;
}

AAXResult IPlugAAX::GetChunkIDFromIndex(std::int32_t index, std::int32_t* chunkID) const
{
    if (!chunkID)
        return kAAXErrorNullArgument;
    // The ID is written even on failure, so a caller that ignores the result finds 0 instead of a
    // stale value.
    if (index != 0)
    {
        *chunkID = 0;
        return kAAXErrorInvalidChunkIndex;
    }
    *chunkID = StateChunkID();
    return kAAXSuccess;
}

AAXResult IPlugAAX::GetChunkSize(std::int32_t chunkID, std::uint32_t* size) const
{
    if (!size)
        return kAAXErrorNullArgument;
    *size = 0;
    // The size is already 0 here, so both error returns below leave 0 behind.
    if (chunkID != StateChunkID())
        return kAAXErrorInvalidChunkID;
    ChunkBuffer state;
    if (!SaveState(state))
        return kAAXErrorOutOfMemory;
    *size = static_cast<std::uint32_t>(state.Size());
    return kAAXSuccess;
}

AAXResult IPlugAAX::GetChunk(std::int32_t chunkID, AAXChunk* chunk) const
{
    if (!chunk)
        return kAAXErrorNullArgument;
    // A wrong ID leaves the host's record untouched, while the later failures set its size to 0.
    if (chunkID != StateChunkID())
        return kAAXErrorInvalidChunkID;
    ChunkBuffer state;
    if (!SaveState(state))
    {
        chunk->size = 0;
        return kAAXErrorOutOfMemory;
    }
    const std::size_t count = static_cast<std::size_t>(state.Size());
    // A null data area is refused even when the state is empty; a capacity exactly equal to the
    // state's size is enough.
    if (!chunk->data || chunk->dataCapacity < count)
    {
        // A size field left standing would describe bytes that were never written.
        chunk->size = 0;
        return kAAXErrorChunkTooLarge;
    }
    if (count > 0)
        std::memcpy(chunk->data, state.GetData(), count);
    chunk->size = state.Size();
    return kAAXSuccess;
}

AAXResult IPlugAAX::SetChunk(std::int32_t chunkID, const AAXChunk* chunk)
{
    if (!chunk)
        return kAAXErrorNullArgument;
    // The argument decides here and the record's own chunkID is not consulted; CompareActiveChunk,
    // which gets no separate ID, goes by the record's.
    if (chunkID != StateChunkID())
        return kAAXErrorInvalidChunkID;
    ChunkBuffer state;
    if (!CopyReadableBytes(*chunk, state))
        return kAAXErrorOutOfMemory;
    RestoreState(state);
    return kAAXSuccess;
}

AAXResult IPlugAAX::CompareActiveChunk(const AAXChunk* chunk, bool* isEqual) const
{
    if (!chunk || !isEqual)
        return kAAXErrorNullArgument;
    if (chunk->chunkID != StateChunkID())
    {
        *isEqual = true;
        return kAAXSuccess;
    }
    ChunkBuffer stored;
    if (!CopyReadableBytes(*chunk, stored))
    {
        *isEqual = false;
        return kAAXErrorOutOfMemory;
    }
    *isEqual = CompareStoredState(stored);
    return kAAXSuccess;
}

} // namespace dyx
