#pragma once

#include <algorithm>

namespace dyx
{

// A rectangle in the editor's logical units: origin top left, y downward. A point belongs to it when
// L <= x < R and T <= y < B, so an empty rectangle contains nothing.
struct IRECT
{
    float L = 0.f;
    float T = 0.f;
    float R = 0.f;
    float B = 0.f;

    constexpr IRECT() = default;
    constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

    constexpr float W() const { return R - L; }
    constexpr float H() const { return B - T; }
    constexpr float MW() const { return 0.5f * (L + R); }
    constexpr float MH() const { return 0.5f * (T + B); }
    constexpr bool Empty() const { return !(R > L) || !(B > T); }

    constexpr bool Contains(float x, float y) const { return x >= L && x < R && y >= T && y < B; }
    constexpr bool Intersects(const IRECT& other) const
    {
        return !Empty() && !other.Empty() && L < other.R && other.L < R && T < other.B && other.T < B;
    }

    // The smallest rectangle holding both; an empty side counts as nothing.
    constexpr IRECT Union(const IRECT& other) const
    {
        if (Empty())
            return other;
        if (other.Empty())
            return *this;
        return {std::min(L, other.L), std::min(T, other.T), std::max(R, other.R), std::max(B, other.B)};
    }

    constexpr IRECT Intersect(const IRECT& other) const
    {
        IRECT r{std::max(L, other.L), std::max(T, other.T), std::min(R, other.R), std::min(B, other.B)};
        return r.Empty() ? IRECT{} : r;
    }

    // A rectangle of width w and height h with the same centre.
    constexpr IRECT GetCentredInside(float w, float h) const
    {
        const float l = MW() - 0.5f * w;
        const float t = MH() - 0.5f * h;
        return {l, t, l + w, t + h};
    }

    constexpr IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
    constexpr IRECT GetPadded(float pad) const { return {L - pad, T - pad, R + pad, B + pad}; }

    constexpr bool operator==(const IRECT&) const = default;
};

} // namespace dyx
