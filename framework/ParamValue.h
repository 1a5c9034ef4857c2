#pragma once

namespace dyx
{

// A value for a parameter as its sender has it: in the parameter's own unit (a state, an LV2 port)
// or as the normalised position 0..1 that hosts and editor controls exchange.
struct ParamValue
{
    double value = 0.;
    bool normalised = false;

    static constexpr ParamValue Real(double real) { return {real, false}; }
    static constexpr ParamValue Normalised(double position) { return {position, true}; }
};

} // namespace dyx
