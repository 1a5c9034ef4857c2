#pragma once

#include "dsp/HalfbandFir.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace dyx
{

// Single-channel delay line that keeps the dry signal in step with the oversampled wet path. It only
// ever delays by the oversampling's latency, so it holds that many samples and no more.
class DryDelay
{
public:
    static constexpr int kCapacity = kOversamplingLatency;

    // Returns the sample stored `length` calls ago and stores x in its place.
    double Process(double x, int length)
    {
        if (length > kCapacity)
            length = kCapacity;
        if (position >= length)
            position = 0;
        lastOut = buffer[position];
        buffer[position] = static_cast<double>(gain) * x;
        ++position;
        return lastOut;
    }

    // n calls of Process over a run of samples, with the state in locals for the run.
    void ProcessBlock(const double* x, double* out, int n, int length)
    {
        if (length > kCapacity)
            length = kCapacity;
        std::int32_t p = position;
        double last = lastOut;
        double* line = buffer.data();
        const double g = static_cast<double>(gain);
        for (int i = 0; i < n; ++i)
        {
            if (p >= length)
                p = 0;
            last = line[p];
            line[p] = g * x[i];
            ++p;
            out[i] = last;
        }
        position = p;
        lastOut = last;
    }

    // After a NaN or infinity went in, the first `length` slots start again from silence. True when
    // they had to be cleared.
    bool ClearIfNotFinite(int length)
    {
        length = std::clamp(length, 0, kCapacity);
        bool finite = std::isfinite(lastOut);
        for (int i = 0; i < length; ++i)
            finite = finite && std::isfinite(buffer[i]);
        if (finite)
            return false;
        std::fill(buffer.begin(), buffer.begin() + length, 0.);
        lastOut = 0.;
        return true;
    }

    // Silence in every slot and the read position at the start, as constructed.
    void Clear()
    {
        buffer.fill(0.);
        Rewind();
    }

    // The stored samples are kept: after a reset the line plays out what it held.
    void Rewind()
    {
        position = 0;
        lastOut = 0.;
    }

    std::int32_t position = 0;
    double lastOut = 0.;
    std::array<double, kCapacity> buffer{}; // zero at construction
    float gain = 1.f;
};

} // namespace dyx
