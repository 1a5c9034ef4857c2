/*
 * Each call to Run takes one block through the plug-in and out to the writer, with optional
 * side-chain input and optional meter and level records. The constructor sizes the buffers once,
 * so no later block may be longer than blockSize. State carries over between calls: the frames
 * still to be dropped and the running position, which is why blocks must arrive in playing order.
 */
#include "app/render/BlockLoop.h"

#include "app/audio/AudioWriter.h"
#include "app/plots/LevelTrack.h"
#include "app/render/MeterLog.h"
#include "app/render/PluginHost.h"
#include "app/render/SidechainSource.h"
#include "plugin/DYXConfig.h"

#include <algorithm>

namespace dyx
{

BlockLoop::BlockLoop(PluginHost& host, int blockSize, bool raw, AudioWriter& writer,
                     SidechainSource* sidechain, MeterLog* meter, LevelTrack* track, std::int64_t inputFrames)
    : mHost(host), mRaw(raw), mWriter(writer), mSidechain(sidechain), mMeter(meter), mTrack(track),
      mInputFrames(inputFrames), mChannels(host.Channels())
{
    const std::size_t block = static_cast<std::size_t>(blockSize);
    mSilence.assign(block, 0.f);
    mSidechainBuffer.assign(block, 0.f);
    mOutputs.assign(static_cast<std::size_t>(mChannels), std::vector<float>(block));
}

void BlockLoop::Run(const std::vector<std::vector<float>>* inputs, int frames)
{
    // The arrays hold two pointers, so the host may have at most two channels.
    const float* in[2];
    float* out[2];
    float* written[2];
    for (int c = 0; c < mChannels; ++c)
    {
        in[c] = inputs ? (*inputs)[static_cast<std::size_t>(c)].data() : mSilence.data();
        out[c] = mOutputs[static_cast<std::size_t>(c)].data();
    }
    const float* sidechain = nullptr;
    if (mSidechain)
    {
        mSidechain->Read(mSidechainBuffer.data(), frames);
        sidechain = mSidechainBuffer.data();
    }
    mHost.Render(in, out, frames, sidechain);

    if (mFirstBlock)
    {
        // The plug-in reports its latency at the end of its first block; nothing is written
        // before that, so the frames to drop are always known in time, whatever the block size.
        mFirstBlock = false;
        mLatency = mHost.Latency();
        mToDrop = mRaw ? 0 : mLatency;
    }
    // The drop may span blocks: with a latency of 700 and blocks of 512, the first call skips 512
    // and writes 0 frames, the second skips 188 and writes 324.
    const int skip = static_cast<int>(std::min<std::int64_t>(mToDrop, frames));
    mToDrop -= skip;
    for (int c = 0; c < mChannels; ++c)
        written[c] = out[c] + skip;
    mWriter.Write(written, frames - skip);

    const IPlugInstance& plugin = mHost.Plugin();
    const double reduction = plugin.LastGainReductionDb();
    if (mMeter)
        mMeter->Add(mProcessed, plugin.MeterReading(), reduction);
    if (mTrack)
    {
        if (inputs)
            mTrack->AddInput(in, frames);
        mTrack->AddOutput(written, frames - skip);
        // Blocks that start past the input are the latency tail and add no reduction point.
        if (mProcessed < mInputFrames)
            mTrack->AddGainReduction(std::min(mProcessed + frames, mInputFrames), reduction);
    }
    mStats.Add(mProcessed, frames, mInputFrames, reduction);
    mProcessed += frames;
}

} // namespace dyx
