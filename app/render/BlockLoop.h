#pragma once

#include "app/render/ReductionStats.h"

#include <cstdint>
#include <vector>

namespace dyx
{

class AudioWriter;
class LevelTrack;
class MeterLog;
class PluginHost;
class SidechainSource;

// The block loop of a render: feeds the plug-in block by block as a host does, drops the
// latency's worth of leading output frames when compensating (`raw` false), and hands every block
// to the writer, the meter log and the level track (either may be absent).
class BlockLoop
{
public:
    BlockLoop(PluginHost& host, int blockSize, bool raw, AudioWriter& writer, SidechainSource* sidechain,
              MeterLog* meter, LevelTrack* track, std::int64_t inputFrames);

    // `inputs` holds the host's channels for `frames` frames (at most the block size); nullptr
    // feeds silence.
    void Run(const std::vector<std::vector<float>>* inputs, int frames);

    bool FirstBlockDone() const { return !mFirstBlock; }
    // As the plug-in reported it after the first block.
    int Latency() const { return mLatency; }
    std::int64_t Processed() const { return mProcessed; }
    const ReductionStats& Stats() const { return mStats; }

private:
    PluginHost& mHost;
    bool mRaw;
    AudioWriter& mWriter;
    SidechainSource* mSidechain;
    MeterLog* mMeter;
    LevelTrack* mTrack;
    std::int64_t mInputFrames;
    int mChannels;
    std::vector<float> mSilence;
    std::vector<float> mSidechainBuffer;
    std::vector<std::vector<float>> mOutputs;
    bool mFirstBlock = true;
    int mLatency = 0;
    std::int64_t mToDrop = 0;
    std::int64_t mProcessed = 0;
    ReductionStats mStats;
};

} // namespace dyx
