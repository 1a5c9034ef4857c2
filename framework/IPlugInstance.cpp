/*
 * Checks a host's rate and block length before audio is prepared, and an editor's parameter index
 * before its value is stored.
 */
#include "framework/IPlugInstance.h"

namespace dyx
{

bool IPlugInstance::PrepareToPlay(double sampleRate, int maxBlockFrames)
{
    if (!IsSampleRateSupported(sampleRate))
        return false;
    if (maxBlockFrames > 0)
        SetMaxBlockSize(maxBlockFrames);
    // ResetProcessing takes no rate, so the new one must be stored first.
    SetSampleRate(sampleRate);
    ResetProcessing();
    return true;
}

void IPlugInstance::EditorGestureValue(int paramIdx, double normalised)
{
    const IParam* param = GetParam(paramIdx);
    if (param && param->GetKind() != kParamKindNone)
        ChangeParam(paramIdx, ParamValue::Normalised(normalised), ParamSource::kUI);
}

} // namespace dyx
