#pragma once

#include <memory>

namespace dyx
{

// What a drawing back end made of a decoded image (a Cairo surface, a texture); only the back end
// that made it looks inside.
class BackendImage
{
public:
    virtual ~BackendImage() = default;
};

// A decoded image as the graphics context's cache owns it: the back end's copy, its size in pixels
// and the scale (pixels per logical unit) at which it was found.
class APIBitmap
{
public:
    APIBitmap(std::unique_ptr<BackendImage> image, int width, int height, int scale)
        : mImage(std::move(image)), mWidth(width), mHeight(height), mScale(scale)
    {
    }

    BackendImage* GetImage() const { return mImage.get(); }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetScale() const { return mScale; }

private:
    std::unique_ptr<BackendImage> mImage;
    int mWidth;
    int mHeight;
    int mScale;
};

} // namespace dyx
