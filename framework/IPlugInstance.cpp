#include "framework/IPlugInstance.h"

namespace dyx
{

bool IPlugInstance::PrepareToPlay(double sampleRate, int maxBlockFrames)
{
    if (!IsSampleRateSupported(sampleRate))
        return false;
    if (maxBlockFrames > 0)
        SetMaxBlockSize(maxBlockFrames);
    SetSampleRate(sampleRate);
    ResetProcessing();
    return true;
}

} // namespace dyx
