#pragma once

#include "host/IPlugAPIBase.h"
#include "host/IPlugProcessor.h"
#include "host/aax/AAXChunk.h"
#include "host/aax/AAXResult.h"

#include <cstdint>

namespace dyx
{

// The plug-in base for the AAX-shaped host binding: the plug-in side (parameters, state,
// identity) and the audio side (IPlugProcessor) in one object.
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor
{
public:
    IPlugAAX(const InstanceInfo& info, const Config& config);

    const InstanceInfo& GetInstanceInfo() const { return mInstanceInfo; }

    // Chunk operations, called by the host binding. The plug-in keeps exactly one chunk, index 0,
    // identified by the plug-in's unique ID.
    AAXResult GetNumberOfChunks(std::int32_t* numChunks) const;
    AAXResult GetChunkIDFromIndex(std::int32_t index, std::int32_t* chunkID) const;
    AAXResult GetChunkSize(std::int32_t chunkID, std::uint32_t* size) const;
    // Writes a fresh chunk into the host's record: its size field and data area.
    AAXResult GetChunk(std::int32_t chunkID, AAXChunk* chunk) const;
    // Restores from the record's bytes, never reading past its data area.
    AAXResult SetChunk(std::int32_t chunkID, const AAXChunk* chunk);
    // A chunk of another plug-in is reported equal: it is none of our business.
    AAXResult CompareActiveChunk(const AAXChunk* chunk, bool* isEqual) const;

private:
    std::int32_t StateChunkID() const { return GetUniqueID(); }

    InstanceInfo mInstanceInfo;
};

} // namespace dyx
