/*
 * Turns a response type, frequency, Q and gain into the five coefficients of a second-order
 * filter. Each setter stores its settings and goes through ApplySettings, which compares all four
 * with those last computed from and calls CalcCoefficients only on a difference. The constructor
 * computes directly and is the one place here that clears the filter's memory.
 */
#include "dsp/Biquad.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace dyx
{

Biquad::Biquad(std::int32_t type, double freq, double Q, double gainDb)
    : type(type), freq(freq), Q(Q), gainDb(gainDb)
{
    CalcCoefficients();
    z1 = 0.0;
    z2 = 0.0;
}

// Stores all four settings before applying, so one call costs at most one computation and never
// passes through a mixed set.
void Biquad::SetBiquad(std::int32_t newType, double newFreq, double newQ, double newGainDb)
{
    type = newType;
    freq = newFreq;
    Q = newQ;
    gainDb = newGainDb;
    ApplySettings();
}

void Biquad::SetType(std::int32_t newType)
{
    type = newType;
    ApplySettings();
}

void Biquad::SetFreq(double newFreq)
{
    freq = newFreq;
    ApplySettings();
}

void Biquad::SetQ(double newQ)
{
    Q = newQ;
    ApplySettings();
}

void Biquad::SetGain(double newGainDb)
{
    gainDb = newGainDb;
    ApplySettings();
}

namespace
{

// An unchanged NaN counts as the same here; with == it would differ from itself and force a
// computation on every call.
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

void Biquad::ApplySettings()
{
    // Without mComputed, a default-constructed filter set to type 0 and zeros would match the
    // initial snapshot and keep its pass-through coefficients.
    if (mComputed && type == mComputedType && SameBits(freq, mComputedFreq) && SameBits(Q, mComputedQ) &&
        SameBits(gainDb, mComputedGainDb))
    {
        return;
    }
    CalcCoefficients();
}

// Every expression is evaluated left to right as written, with no factor shared between
// coefficients: the filter's output is promised to the last bit.
void Biquad::CalcCoefficients()
{
    // Recorded before the switch, so a type without a case is remembered too and is not computed
    // again.
    mComputed = true;
    mComputedType = type;
    mComputedFreq = freq;
    mComputedQ = Q;
    mComputedGainDb = gainDb;

    // A freq of 0.25 gives K = 1. K grows without bound towards 0.5, half the sample rate, and is
    // negative just above it.
    const double K = std::tan(3.141592653589793 * freq);
    // Only the gain's magnitude enters V; its sign picks the boost or the cut form.
    const double V = std::pow(10.0, std::fabs(gainDb) / 20.0);
    // Scales the denominator so that its leading coefficient is 1, which Process relies on by not
    // dividing.
    const double N = 1.0 / (1.0 + K / Q + K * K);
    // A gain of 0 takes the boost form with V = 1, where numerator and denominator agree.
    const bool boost = gainDb >= 0.0;

    switch (type)
    {
    case kBiquadLowpass:
        // With K = 1 and Q = 0.5, N is 0.25: a0, a1, a2 become 0.25, 0.5, 0.25 and b1, b2 become
        // 0, so a constant input passes at gain 1.
        a0 = K * K * N;
        a1 = 2.0 * a0;
        a2 = a0;
        b1 = 2.0 * (K * K - 1.0) * N;
        b2 = (1.0 - K / Q + K * K) * N;
        break;
    case kBiquadHighpass:
        a0 = N;
        a1 = -2.0 * a0;
        a2 = a0;
        b1 = 2.0 * (K * K - 1.0) * N;
        b2 = (1.0 - K / Q + K * K) * N;
        break;
    case kBiquadBandpass:
        a0 = K / Q * N;
        a1 = 0.0;
        a2 = -a0;
        b1 = 2.0 * (K * K - 1.0) * N;
        b2 = (1.0 - K / Q + K * K) * N;
        break;
    case kBiquadNotch:
        a0 = (1.0 + K * K) * N;
        a1 = 2.0 * (K * K - 1.0) * N;
        a2 = a0;
        b1 = a1;
        b2 = (1.0 - K / Q + K * K) * N;
        break;
    // In the cut forms numerator and denominator swap places, so that a cut is the exact inverse of
    // the boost of the same magnitude; M normalises by the boost's numerator.
    case kBiquadPeak:
        // V scales only the K / Q terms, so the gain is V at freq and 1 at both ends of the
        // spectrum.
        if (boost)
        {
            a0 = (1.0 + V * K / Q + K * K) * N;
            a1 = 2.0 * (K * K - 1.0) * N;
            a2 = (1.0 - V * K / Q + K * K) * N;
            b1 = a1;
            b2 = (1.0 - K / Q + K * K) * N;
        }
        else
        {
            const double M = 1.0 / (1.0 + V * K / Q + K * K);
            a0 = (1.0 + K / Q + K * K) * M;
            a1 = 2.0 * (K * K - 1.0) * M;
            a2 = (1.0 - K / Q + K * K) * M;
            b1 = a1;
            b2 = (1.0 - V * K / Q + K * K) * M;
        }
        break;
    case kBiquadLowShelf:
        if (boost)
        {
            // Here V also scales K * K, which sets the gain to V at 0 Hz and leaves 1 at half the
            // sample rate.
            a0 = (1.0 + V * K / Q + V * K * K) * N;
            a1 = 2.0 * (V * K * K - 1.0) * N;
            a2 = (1.0 - V * K / Q + V * K * K) * N;
            b1 = 2.0 * (K * K - 1.0) * N;
            b2 = (1.0 - K / Q + K * K) * N;
        }
        else
        {
            const double M = 1.0 / (1.0 + V * K / Q + V * K * K);
            a0 = (1.0 + K / Q + K * K) * M;
            a1 = 2.0 * (K * K - 1.0) * M;
            a2 = (1.0 - K / Q + K * K) * M;
            b1 = 2.0 * (V * K * K - 1.0) * M;
            b2 = (1.0 - V * K / Q + V * K * K) * M;
        }
        break;
    case kBiquadHighShelf:
        if (boost)
        {
            // V moves to the constant term instead, mirroring the low shelf: 1 at 0 Hz, V at half
            // the sample rate.
            a0 = (V + V * K / Q + K * K) * N;
            a1 = 2.0 * (K * K - V) * N;
            a2 = (V - V * K / Q + K * K) * N;
            b1 = 2.0 * (K * K - 1.0) * N;
            b2 = (1.0 - K / Q + K * K) * N;
        }
        else
        {
            const double M = 1.0 / (V + V * K / Q + K * K);
            a0 = (1.0 + K / Q + K * K) * M;
            a1 = 2.0 * (K * K - 1.0) * M;
            a2 = (1.0 - K / Q + K * K) * M;
            b1 = 2.0 * (K * K - V) * M;
            b2 = (V - V * K / Q + K * K) * M;
        }
        break;
    default:
        break;
    }
}

} // namespace dyx
