#pragma once

#include "bindings/lv2/MeterMiniature.h"

#include <lv2/core/lv2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace dyx
{

// Ardour's inline display, the picture a host shows in its mixer strip. The extension's C face, as
// hosts call it: the interface returned as extension data holds one function, render(instance,
// max width, max height), which returns an image owned by the plug-in (32-bit premultiplied ARGB);
// the optional feature queue_draw lets run() ask the host for a new render.
inline constexpr const char* kLV2InlineDisplayInterfaceURI =
    "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr const char* kLV2InlineDisplayQueueDrawURI =
    "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

struct LV2InlineDisplayImageSurface
{
    unsigned char* data;
    int width;
    int height;
    int stride;
};

struct LV2InlineDisplayInterface
{
    LV2InlineDisplayImageSurface* (*render)(LV2_Handle instance, std::uint32_t maxWidth,
                                            std::uint32_t maxHeight);
};

struct LV2InlineDisplayQueueDraw
{
    void* handle;
    void (*queueDraw)(void* handle);
};

// One instance's inline display. The audio thread publishes what the picture shows after every
// block, as one word, and asks the host for a render only when that changed, at most kMaxRedrawsPerSecond
// times a second; the host's thread renders from that word alone and never waits for the audio
// thread. Without the host's queue_draw the picture is still rendered whenever the host asks.
class LV2InlineDisplay
{
public:
    static constexpr int kMaxRedrawsPerSecond = 30;

    // queueDraw: the host's feature, or null.
    LV2InlineDisplay(const LV2InlineDisplayQueueDraw* queueDraw, double sampleRate);

    // Audio thread, after each block of `frames`: what the meter shows now. needleReading: the
    // needle's 0..1 reading; reading: the compressor's gain as the needle follows it (its figure in
    // dB is the reduction shown); powerOn: the chain is switched on.
    void Publish(double needleReading, double reading, bool powerOn, std::uint32_t frames);

    // The picture for a published word.
    static MeterMiniature::Picture PictureOf(std::uint64_t published);

    // The host's thread: the picture for the latest published reading, or null when the size asked
    // for is too small for it. Valid until the next Render or the instance's end.
    LV2InlineDisplayImageSurface* Render(std::uint32_t maxWidth, std::uint32_t maxHeight);

private:
    const LV2InlineDisplayQueueDraw* mQueueDraw;
    std::uint32_t mMinFramesBetweenRedraws;
    // Audio thread only.
    std::uint32_t mFramesSinceRedraw;
    std::uint32_t mRequested; // the picture last asked for (packed); ~0: none yet
    // The word last judged (mRequested is its picture): an unchanged word shows the same picture.
    // ~0: none yet (no published word is all ones, since the gain is never NaN).
    std::uint64_t mJudged;
    // Published by the audio thread, read by the renderer: the needle's reading and the gain as
    // floats in one word, the power switch in the gain's sign bit (the gain is never negative). The
    // figure's logarithm is taken only by whoever needs the picture: the renderer, and the audio
    // thread only for a host that can be asked to redraw, once for each new word.
    std::atomic<std::uint64_t> mPublished;
    // Renderer only. A host may show one instance at several sizes (Ardour: the mixer window's strip
    // and the editor's); each size keeps its prepared picture, so that none allocates again.
    static constexpr int kSizesKept = 4;
    std::array<std::unique_ptr<MeterMiniature>, kSizesKept> mMiniatures;
    std::array<std::uint64_t, kSizesKept> mLastUse{};
    std::uint64_t mRenders = 0;
    LV2InlineDisplayImageSurface mSurface{};
};

} // namespace dyx
