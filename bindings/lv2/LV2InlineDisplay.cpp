#include "bindings/lv2/LV2InlineDisplay.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dyx
{

LV2InlineDisplay::LV2InlineDisplay(const LV2InlineDisplayQueueDraw* queueDraw, double sampleRate)
    : mQueueDraw(queueDraw && queueDraw->queueDraw ? queueDraw : nullptr),
      mMinFramesBetweenRedraws(static_cast<std::uint32_t>(std::ceil(sampleRate / kMaxRedrawsPerSecond))),
      // The first block may ask at once.
      mFramesSinceRedraw(std::numeric_limits<std::uint32_t>::max() / 2), mRequested(~0u),
      // Before the first block: at rest, no reduction, switched on.
      mPublished(MeterMiniature::Picture{}.Packed())
{
}

void LV2InlineDisplay::Publish(const MeterMiniature::Picture& picture, std::uint32_t frames)
{
    const std::uint32_t packed = picture.Packed();
    mPublished.store(packed, std::memory_order_relaxed);
    if (mFramesSinceRedraw < mMinFramesBetweenRedraws)
        mFramesSinceRedraw += frames;
    // A change that comes too soon after the last request waits for a later block; the picture
    // then shown is the latest one.
    if (!mQueueDraw || packed == mRequested || mFramesSinceRedraw < mMinFramesBetweenRedraws)
        return;
    mRequested = packed;
    mFramesSinceRedraw = 0;
    mQueueDraw->queueDraw(mQueueDraw->handle);
}

LV2InlineDisplayImageSurface* LV2InlineDisplay::Render(std::uint32_t maxWidth, std::uint32_t maxHeight)
{
    const auto side = [](std::uint32_t asked)
    { return static_cast<int>(std::min<std::uint32_t>(asked, MeterMiniature::kMaxSide)); };
    const int width = side(maxWidth);
    const int height = side(maxHeight);
    // The miniature prepared for this size, else the one unused longest (prepared anew).
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < mMiniatures.size(); ++i)
    {
        if (mMiniatures[i] && mMiniatures[i]->PreparedFor(width, height))
        {
            chosen = i;
            break;
        }
        if (mLastUse[i] < mLastUse[chosen])
            chosen = i;
    }
    if (!mMiniatures[chosen])
        mMiniatures[chosen] = std::make_unique<MeterMiniature>();
    mLastUse[chosen] = ++mRenders;
    MeterMiniature& miniature = *mMiniatures[chosen];

    const MeterMiniature::Picture picture =
        MeterMiniature::Picture::Unpacked(mPublished.load(std::memory_order_relaxed));
    if (!miniature.Draw(width, height, picture))
        return nullptr;
    mSurface.data = reinterpret_cast<unsigned char*>(miniature.Pixels());
    mSurface.width = miniature.Width();
    mSurface.height = miniature.Height();
    mSurface.stride = miniature.Stride();
    return &mSurface;
}

} // namespace dyx
