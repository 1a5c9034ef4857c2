#pragma once

#include <cstdint>

namespace dyx
{

enum BiquadType
{
    kBiquadLowpass = 0,
    kBiquadHighpass,
    kBiquadBandpass,
    kBiquadNotch,
    kBiquadPeak,
    kBiquadLowShelf,
    kBiquadHighShelf,
};

// Second-order recursive filter: bilinear-transform coefficients from a response type, a normalised
// frequency (cycles per sample), a Q and a gain in dB; transposed direct form II per sample.
class Biquad
{
public:
    // Passes its input through unchanged until it is first set.
    Biquad() = default;
    Biquad(std::int32_t type, double freq, double Q, double gainDb);

    // Keeps z1 and z2, so that settings applied once per block never clear the filter's memory.
    // Settings identical to the bit to those the coefficients were last computed from skip the
    // computation (a tangent and a power), which would give the same coefficients again.
    void SetBiquad(std::int32_t type, double freq, double Q, double gainDb);
    void SetType(std::int32_t type);
    void SetFreq(double freq);
    void SetQ(double Q);
    void SetGain(double gainDb);

    // Computes the coefficients from type, freq, Q and gainDb as they stand, always. A type outside
    // the known range leaves the coefficients as they were.
    void CalcCoefficients();

    // Single-precision samples at both ends: a cascade rounds to float at every filter boundary.
    float Process(float in)
    {
        const double x = in;
        const double out = x * a0 + z1;
        z1 = x * a1 + z2 - b1 * out;
        z2 = x * a2 - b2 * out;
        return static_cast<float>(out);
    }

    std::int32_t type = kBiquadLowpass;
    double a0 = 1.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double freq = 0.5;
    double Q = 0.707;
    double gainDb = 0.0;
    double z1 = 0.0;
    double z2 = 0.0;

private:
    // Recomputes unless the settings are those the coefficients came from.
    void ApplySettings();

    // The settings of the last CalcCoefficients, compared by their bits: -0.0 and 0.0, or two
    // NaNs, may give different coefficients. Nothing is computed before the first setting.
    bool mComputed = false;
    std::int32_t mComputedType = 0;
    double mComputedFreq = 0.0;
    double mComputedQ = 0.0;
    double mComputedGainDb = 0.0;
};

} // namespace dyx
