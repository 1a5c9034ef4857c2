// What an LV2 instance shows beyond its audio: gain reduction and levels in dB on control outputs,
// and the inline display's picture.

#include "bindings/lv2/LV2BlockLevels.h"
#include "bindings/lv2/LV2Instance.h"
#include "framework/IPlugInstance.h"

namespace dyx
{

void LV2Instance::HearInputLevel(std::uint32_t sampleCount)
{
    if (!mPorts[static_cast<std::size_t>(mLayout.InputLevelPort())])
        return;
    const float* inputs[2] = {};
    for (int c = 0; c < mLayout.MainChannels(); ++c)
        inputs[c] = static_cast<const float*>(mPorts[static_cast<std::size_t>(mLayout.MainInputPort(c))]);
    mInputPeak = LV2BlockLevels::Peak(inputs, mLayout.MainChannels(), sampleCount);
}

void LV2Instance::WriteReadings(std::uint32_t sampleCount)
{
    const double weight = mEnableFade.Weight();
    const auto port = [this](int index)
    { return static_cast<float*>(mPorts[static_cast<std::size_t>(index)]); };
    if (float* reduction = port(mLayout.GainReductionPort()))
        *reduction = LV2BlockLevels::GainReductionDb(mPlug->BlockDeepestGainReductionDb(), weight);
    if (float* input = port(mLayout.InputLevelPort()))
        *input = LV2BlockLevels::LevelDb(mInputPeak);
    if (float* output = port(mLayout.OutputLevelPort()))
    {
        const float* outputs[2] = {};
        for (int c = 0; c < mLayout.MainChannels(); ++c)
            outputs[c] = port(mLayout.OutputPort(c));
        *output = LV2BlockLevels::LevelDb(LV2BlockLevels::Peak(outputs, mLayout.MainChannels(), sampleCount));
    }

    // The picture: the needle as the meter port shows it, the figure the needle's reading in dB
    // (the panel's needle points at that figure on its scale), the face lit while the block ran
    // switched on.
    const double reading = mPlug->MeterReadingForEditor();
    mInlineDisplay->Publish(reading * weight, reading, mBlockEnabled, sampleCount);
}

LV2InlineDisplayImageSurface* LV2Instance::RenderInlineDisplay(std::uint32_t maxWidth,
                                                               std::uint32_t maxHeight)
{
    return mInlineDisplay->Render(maxWidth, maxHeight);
}

} // namespace dyx
