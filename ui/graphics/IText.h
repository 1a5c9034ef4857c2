#pragma once

#include "ui/graphics/IColor.h"

#include <string>

namespace dyx
{

enum class EAlign
{
    Near,
    Center,
    Far,
};

enum class EVAlign
{
    Top,
    Middle,
    Bottom,
};

// A text style. The default is the editor's: 14 units of "Roboto-Regular" in black, centred both ways.
struct IText
{
    float mSize = 14.f;
    IColor mFGColor = COLOR_BLACK;
    std::string mFont = "Roboto-Regular";
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;
    float mAngle = 0.f;
    // Colours of a value-entry box; kept for completeness, since no control here opens one.
    IColor mTextEntryBGColor = COLOR_WHITE;
    IColor mTextEntryFGColor = COLOR_BLACK;
};

} // namespace dyx
