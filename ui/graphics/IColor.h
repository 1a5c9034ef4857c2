/*
 * Defines a colour as four plain integers, with ready-made constants that can be used in constant
 * expressions.
 */
#pragma once

namespace dyx
{

// A colour with alpha first, each component 0..255.
struct IColor
{
    int A = 255;
    int R = 0;
    int G = 0;
    int B = 0;

    constexpr IColor() = default;
    // Stores the components as given, without limiting them. Alpha comes first, so {255, 255, 0,
    // 0} is opaque red.
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}

    constexpr bool operator==(const IColor&) const = default;
};

inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};
inline constexpr IColor COLOR_RED{255, 255, 0, 0};
inline constexpr IColor COLOR_GREEN{255, 0, 255, 0};
inline constexpr IColor COLOR_BLUE{255, 0, 0, 255};
inline constexpr IColor COLOR_YELLOW{255, 255, 255, 0};

} // namespace dyx
