/*
 * Carries the latest meter reading from block processing to a small drawn picture, and asks the
 * host for a redraw when that picture would change. Publish packs each reading into one atomic
 * 64-bit value, which Render loads whole, so a needle is never paired with another block's gain.
 * Both decode it through PictureOf, so the test for a change and the drawing agree on the picture.
 */
#include "bindings/lv2/LV2InlineDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dyx
{

namespace
{

// The needle's float bits fill the upper 32 bits and the gain's the lower 31. Bit 31, the gain's
// sign, is free to hold the power state because negative and NaN readings become 0. Pack(1, 1,
// true) gives 0x3F800000BF800000.
std::uint64_t Pack(double needleReading, double reading, bool powerOn)
{
    const float needle = static_cast<float>(needleReading);
    const float gain = static_cast<float>(reading > 0. ? reading : 0.);
    std::uint32_t needleBits;
    std::uint32_t gainBits;
    std::memcpy(&needleBits, &needle, sizeof needleBits);
    std::memcpy(&gainBits, &gain, sizeof gainBits);
    gainBits = (gainBits & 0x7FFFFFFFu) | (powerOn ? 0x80000000u : 0u);
    return static_cast<std::uint64_t>(needleBits) << 32 | gainBits;
}

} // namespace

// A queueDraw feature without a function counts as none, so Publish tests a single pointer.
LV2InlineDisplay::LV2InlineDisplay(const LV2InlineDisplayQueueDraw* queueDraw, double sampleRate)
    : mQueueDraw(queueDraw && queueDraw->queueDraw ? queueDraw : nullptr),
      mMinFramesBetweenRedraws(static_cast<std::uint32_t>(std::ceil(sampleRate / kMaxRedrawsPerSecond))),
      // The first block may ask at once.
      mFramesSinceRedraw(std::numeric_limits<std::uint32_t>::max() / 2), mRequested(~0u),
      mJudged(~std::uint64_t{0}),
      // Before the first block: at rest, no reduction, switched on.
      mPublished(Pack(1., 1., true))
{
}

MeterMiniature::Picture LV2InlineDisplay::PictureOf(std::uint64_t published)
{
    const std::uint32_t needleBits = static_cast<std::uint32_t>(published >> 32);
    const std::uint32_t gainBits = static_cast<std::uint32_t>(published) & 0x7FFFFFFFu;
    const bool powerOn = (published & 0x80000000u) != 0;
    float needle;
    float gain;
    std::memcpy(&needle, &needleBits, sizeof needle);
    std::memcpy(&gain, &gainBits, sizeof gain);
    // Single precision is plenty for a figure in tenths of a dB.
    const double reductionDb = gain > 0.f ? 20.f * std::log10(gain) : -HUGE_VAL;
    // A gain of 0.5 arrives as about -6.02 dB, and a gain of 0 as minus infinity without calling
    // log10 on it.
    return MeterMiniature::PictureOf(needle, reductionDb, powerOn);
}

void LV2InlineDisplay::Publish(double needleReading, double reading, bool powerOn, std::uint32_t frames)
{
    const std::uint64_t published = Pack(needleReading, reading, powerOn);
    // Relaxed order is enough, as the one value holds the whole reading and no other data depends
    // on it.
    mPublished.store(published, std::memory_order_relaxed);
    if (!mQueueDraw)
        return;
    // Counting stops once the interval is reached, so a long stretch without changes cannot wrap
    // the counter.
    if (mFramesSinceRedraw < mMinFramesBetweenRedraws)
        mFramesSinceRedraw += frames;
    // A change that comes too soon after the last request waits for a later block; the picture
    // then shown is the latest one.
    if (mFramesSinceRedraw < mMinFramesBetweenRedraws || published == mJudged)
        return;
    // Remembering the raw value spares later equal blocks the logarithm. A new reading that still
    // packs to the requested picture ends below without restarting the interval.
    mJudged = published;
    const std::uint32_t packed = PictureOf(published).Packed();
    if (packed == mRequested)
        return;
    mRequested = packed;
    mFramesSinceRedraw = 0;
    mQueueDraw->queueDraw(mQueueDraw->handle);
}

LV2InlineDisplayImageSurface* LV2InlineDisplay::Render(std::uint32_t maxWidth, std::uint32_t maxHeight)
{
    // The limit is applied while the size is still unsigned; a huge request converted to int first
    // could turn negative.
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
    // Each render takes a higher stamp, so the lowest marks the slot unused longest: of stamps 5
    // and 3, the slot with 3 is prepared anew.
    mLastUse[chosen] = ++mRenders;
    MeterMiniature& miniature = *mMiniatures[chosen];

    const MeterMiniature::Picture picture = PictureOf(mPublished.load(std::memory_order_relaxed));
    if (!miniature.Draw(width, height, picture))
        return nullptr;
    // The surface points into the miniature's own pixels without a copy, and the next successful
    // Render overwrites these fields.
    mSurface.data = reinterpret_cast<unsigned char*>(miniature.Pixels());
    mSurface.width = miniature.Width();
    mSurface.height = miniature.Height();
    mSurface.stride = miniature.Stride();
    return &mSurface;
}

} // namespace dyx
