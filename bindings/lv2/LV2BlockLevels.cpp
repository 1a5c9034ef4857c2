#include "bindings/lv2/LV2BlockLevels.h"

#include "dsp/HalfbandDots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace dyx
{

namespace
{

// The scan runs on the magnitudes' bit patterns: masked of the sign they are below 2^31 and order
// as the magnitudes do, so integer maxima find the peak, in vectors and without a chain of float
// compares. A NaN's pattern lies above infinity's: it wins, as the broken signal it is.
constexpr std::int32_t kMagnitude = 0x7FFFFFFF;

std::int32_t PeakBitsOfRest(const float* samples, std::uint32_t from, std::uint32_t frames, std::int32_t peak)
{
    for (std::uint32_t i = from; i < frames; ++i)
    {
        std::int32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        bits &= kMagnitude;
        peak = bits > peak ? bits : peak;
    }
    return peak;
}

// Four lanes with the base instruction set, which has no integer maximum.
std::int32_t PeakBitsBase(const float* samples, std::uint32_t frames)
{
    using Lanes = std::int32_t __attribute__((vector_size(16)));
    Lanes peak = {};
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        Lanes bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        bits &= kMagnitude;
        const Lanes larger = bits > peak;
        peak = (bits & larger) | (peak & ~larger);
    }
    const std::int32_t vectors = std::max({peak[0], peak[1], peak[2], peak[3]});
    return PeakBitsOfRest(samples, i, frames, vectors);
}

// Sixteen at a time in two independent maxima.
[[gnu::target("avx2")]] std::int32_t PeakBitsAvx2(const float* samples, std::uint32_t frames)
{
    const __m256i magnitude = _mm256_set1_epi32(kMagnitude);
    __m256i first = _mm256_setzero_si256();
    __m256i second = _mm256_setzero_si256();
    std::uint32_t i = 0;
    for (; i + 16 <= frames; i += 16)
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i + 8));
        first = _mm256_max_epi32(first, _mm256_and_si256(a, magnitude));
        second = _mm256_max_epi32(second, _mm256_and_si256(b, magnitude));
    }
    const __m256i both = _mm256_max_epi32(first, second);
    __m128i lanes = _mm_max_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
    lanes = _mm_max_epi32(lanes, _mm_shuffle_epi32(lanes, 0x4E));
    lanes = _mm_max_epi32(lanes, _mm_shuffle_epi32(lanes, 0xB1));
    return PeakBitsOfRest(samples, i, frames, _mm_cvtsi128_si32(lanes));
}

// Thirty-two at a time in two independent maxima. (The masked maximum and extractions with all
// lanes set, because GCC 12's plain ones read an undefined vector and warn of it.)
[[gnu::target("avx512f")]] std::int32_t PeakBitsAvx512(const float* samples, std::uint32_t frames)
{
    const __m512i magnitude = _mm512_set1_epi32(kMagnitude);
    constexpr __mmask16 kAll = 0xFFFF;
    __m512i first = _mm512_setzero_si512();
    __m512i second = _mm512_setzero_si512();
    std::uint32_t i = 0;
    for (; i + 32 <= frames; i += 32)
    {
        first =
            _mm512_maskz_max_epi32(kAll, first, _mm512_and_si512(_mm512_loadu_si512(samples + i), magnitude));
        second = _mm512_maskz_max_epi32(kAll, second,
                                        _mm512_and_si512(_mm512_loadu_si512(samples + i + 16), magnitude));
    }
    // Folded in registers: halves, then quarters and so on, without a chain of compares and jumps.
    const __m512i both = _mm512_maskz_max_epi32(kAll, first, second);
    constexpr __mmask8 kAllQuads = 0xFF;
    const __m256i half = _mm256_max_epi32(_mm512_maskz_extracti64x4_epi64(kAllQuads, both, 0),
                                          _mm512_maskz_extracti64x4_epi64(kAllQuads, both, 1));
    __m128i lanes = _mm_max_epi32(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
    lanes = _mm_max_epi32(lanes, _mm_shuffle_epi32(lanes, 0x4E));
    lanes = _mm_max_epi32(lanes, _mm_shuffle_epi32(lanes, 0xB1));
    return PeakBitsOfRest(samples, i, frames, _mm_cvtsi128_si32(lanes));
}

} // namespace

float LV2BlockLevels::Peak(const float* const* channels, int nChannels, std::uint32_t frames)
{
    const SimdLevel level = ActiveSimdLevel();
    std::int32_t peak = 0;
    for (int c = 0; c < nChannels; ++c)
    {
        const float* samples = channels[c];
        if (!samples)
            continue;
        const std::int32_t bits = level == SimdLevel::kAvx512 ? PeakBitsAvx512(samples, frames)
                                  : level == SimdLevel::kAvx2 ? PeakBitsAvx2(samples, frames)
                                                              : PeakBitsBase(samples, frames);
        peak = std::max(peak, bits);
    }
    float magnitude;
    std::memcpy(&magnitude, &peak, sizeof magnitude);
    return magnitude;
}

float LV2BlockLevels::LevelDb(float peak)
{
    if (std::isnan(peak))
        return static_cast<float>(kLevelTopDb);
    if (!(peak > 0.f))
        return static_cast<float>(kLevelFloorDb);
    // In single precision, as the port carries it (and at half the cost of the double logarithm).
    const float db = 20.f * std::log10(peak);
    if (db < static_cast<float>(kLevelFloorDb))
        return static_cast<float>(kLevelFloorDb);
    return db > static_cast<float>(kLevelTopDb) ? static_cast<float>(kLevelTopDb) : db;
}

float LV2BlockLevels::GainReductionDb(double chainReductionDb, double fadeWeight)
{
    // A NaN (only garbage input leaves one, and only for its block) says nothing; no reduction.
    if (!(chainReductionDb < 0.) || !(fadeWeight > 0.))
        return 0.f;
    double db = chainReductionDb;
    if (fadeWeight < 1.)
    {
        // Mid-fade the host hears the processed and the dry signal mixed: their gains mix alike.
        const double gain = std::pow(10., chainReductionDb / 20.);
        db = 20. * std::log10(1. - fadeWeight + fadeWeight * gain);
    }
    return static_cast<float>(db < kGainReductionFloorDb ? kGainReductionFloorDb : db);
}

} // namespace dyx
