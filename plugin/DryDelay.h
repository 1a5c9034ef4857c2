#pragma once

#include "dsp/HalfbandDots.h"
#include "dsp/HalfbandFir.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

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

    // n calls of Process over a run of samples, moved in runs up to the end of the line rather than
    // sample by sample.
    void ProcessBlock(const double* x, double* out, int n, int length)
    {
        if (n <= 0)
            return;
        // A length below 1 reads and writes slot 0 on every call, as a length of 1 does.
        length = std::clamp(length, 1, kCapacity);
        // The position wraps when the next call comes, not when it reaches the length.
        std::int32_t p = position >= length ? 0 : position;
        double* line = buffer.data();
        const double g = static_cast<double>(gain);
        for (int done = 0;;)
        {
            const int run = std::min(n - done, length - p);
            for (int i = 0; i < run; ++i)
            {
                out[done + i] = line[p + i];
                line[p + i] = g * x[done + i];
            }
            done += run;
            p += run;
            if (done == n)
                break;
            p = 0;
        }
        position = p;
        lastOut = out[n - 1];
    }

    // After a NaN or infinity went in, the first `length` slots start again from silence. True when
    // they had to be cleared.
    bool ClearIfNotFinite(int length)
    {
        length = std::clamp(length, 0, kCapacity);
        constexpr double kLargest = std::numeric_limits<double>::max();
        const bool finite = std::fabs(lastOut) <= kLargest && WordsWithin(buffer.data(), length, kLargest);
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
