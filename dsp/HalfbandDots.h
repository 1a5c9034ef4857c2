#pragma once

namespace dyx
{

// Instruction sets the half-band dot products can run on. Every level gives the same bits: each
// output is summed on its own, in the defined order, without fused multiply-add.
enum class SimdLevel
{
    kSse2,
    kAvx2,
    kAvx512,
};

bool SimdLevelAvailable(SimdLevel level);
// "Sse2", "Avx2", "Avx512".
const char* SimdLevelName(SimdLevel level);
// The best level the processor offers, chosen once; or the one forced by SetSimdLevel.
SimdLevel ActiveSimdLevel();
// Forces a level, for comparing the levels with one another; false (and no change) when the
// processor lacks it.
bool SetSimdLevel(SimdLevel level);

// The half-band filter's outputs at n consecutive times, over one of the two interleaved streams
// of its line (a 2x filter's odd taps only ever meet words of one stream):
//   out[k] = sum over i = 0 ... 31 of c[i] * (a[k - i] + a[k - 63 + i]), then + 0.5 * centre[k],
//            then - offset,
// with c[i] the tap at distance 63 - 2i from the centre, summed from i = 0 upward. a must be
// readable from a[-64] to a[n - 1], centre from centre[0] to centre[n - 1]. Several outputs are
// computed at once in SIMD lanes, one output per lane, so each keeps the order of the definition.
// With a on a 64-byte boundary the AVX-512 level reads whole lines only, which is faster.
void HalfbandDots(const double* a, const double* centre, double offset, double* out, int n);

// out[k] = x[k] + offset for k < n; false when a sum is 2^1023 or more in magnitude, or not a number
// (such words make the filter sum every slot, see HalfbandFir::IsOutsized).
bool HalfbandOffsetWords(const double* x, double offset, double* out, int n);

// out[k] = (beforeCentre + 0.5 * centre[k]) - offset for k < n: the outputs whose odd taps meet
// only equal words, whose sum up to the centre is beforeCentre.
void HalfbandCentreOnly(const double* centre, double beforeCentre, double offset, double* out, int n);

// out[k] = value for k < n.
void HalfbandFillWords(double* out, double value, int n);

// True when every one of the n words is at most limit in magnitude (a NaN never is): the scan of a
// delay line for words that garbage input left there, several words per instruction.
bool WordsWithin(const double* words, int n, double limit);

} // namespace dyx
