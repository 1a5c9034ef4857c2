#pragma once

#include "ui/graphics/APIBitmap.h"

#include <string>

namespace dyx
{

// A handle to a loaded image, copied freely: the decoded image (owned by the graphics context's
// cache), the logical size of the whole strip, the number of frames, how they are laid out, and the
// name it was asked for. An image that could not be loaded gives the empty handle: no image, no size,
// no frames, no name.
class IBitmap
{
public:
    IBitmap() = default;
    IBitmap(const APIBitmap* image, int width, int height, int frames, bool framesAreHorizontal,
            std::string name)
        : mImage(image), mW(width), mH(height), mN(frames), mFramesAreHorizontal(framesAreHorizontal),
          mName(std::move(name))
    {
    }

    const APIBitmap* GetAPIBitmap() const { return mImage; }
    bool IsValid() const { return mImage != nullptr; }
    // Logical size of the whole strip.
    int W() const { return mW; }
    int H() const { return mH; }
    int N() const { return mN; }
    bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
    const std::string& GetResourceName() const { return mName; }
    // Logical size of one frame (integer division along the strip).
    int FW() const { return (mFramesAreHorizontal && mN > 0) ? mW / mN : mW; }
    int FH() const { return (!mFramesAreHorizontal && mN > 0) ? mH / mN : mH; }
    // The scale at which the image was found, or 0 for the empty handle.
    int GetScale() const { return mImage ? mImage->GetScale() : 0; }

private:
    const APIBitmap* mImage = nullptr;
    int mW = 0;
    int mH = 0;
    int mN = 0;
    bool mFramesAreHorizontal = false;
    std::string mName;
};

} // namespace dyx
