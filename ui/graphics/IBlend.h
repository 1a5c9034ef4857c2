#pragma once

namespace dyx
{

// How a drawing lands on what is already there.
enum class EBlend
{
    Default, // source over destination
    Clobber, // source replaces destination
    Add,     // source added to destination
};

// A blend method and the opacity it draws with (0..1).
struct IBlend
{
    EBlend mMethod = EBlend::Default;
    float mWeight = 1.f;

    constexpr IBlend() = default;
    constexpr IBlend(EBlend method, float weight) : mMethod(method), mWeight(weight) {}

    constexpr bool operator==(const IBlend&) const = default;
};

} // namespace dyx
