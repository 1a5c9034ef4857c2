#pragma once

namespace dyx
{

// The buttons and keys held with a mouse gesture.
struct IMouseMod
{
    bool L = false;     // left button
    bool R = false;     // right button
    bool S = false;     // Shift
    bool C = false;     // Ctrl
    bool A = false;     // Alt
    bool touch = false; // pen or touch input, which has no pointer to hold
};

// Modifier bits of a press offered to the host with a parameter's identifier.
enum HostMouseModifiers : int
{
    kHostModifierShift = 1,
    kHostModifierAlt = 4,
    kHostModifierCtrl = 8,
    kHostModifierRightButton = 16,
};

inline int HostModifierBits(const IMouseMod& mod)
{
    return (mod.S ? kHostModifierShift : 0) | (mod.C ? kHostModifierCtrl : 0) |
           (mod.A ? kHostModifierAlt : 0) | (mod.R ? kHostModifierRightButton : 0);
}

} // namespace dyx
