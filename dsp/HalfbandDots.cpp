#include "dsp/HalfbandDots.h"

#include "dsp/HalfbandFir.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <immintrin.h>

namespace dyx
{

namespace
{

// The weighted taps at odd distances from the centre, outermost first: c[i] = h[2i + 1].
inline double Tap(int i)
{
    return gHalfbandCoeffs[2 * i + 1];
}

constexpr int kTaps = 32;
// The widest register holds eight doubles.
constexpr int kMostLanes = 8;

// Each tap repeated across a register's lanes, so that a product takes its tap straight from
// memory at every width, with no broadcast per tap.
struct TapLanes
{
    alignas(64) double lanes[kTaps][kMostLanes];
};

TapLanes MakeTapLanes()
{
    TapLanes t{};
    for (int i = 0; i < kTaps; ++i)
        for (double& lane : t.lanes[i])
            lane = Tap(i);
    return t;
}

// The coefficient table is constant-initialised, so it is complete before this copy is made.
const TapLanes kTapLanes = MakeTapLanes();

using Lanes2 = double __attribute__((vector_size(16)));
using Lanes4 = double __attribute__((vector_size(32)));
using Lanes8 = double __attribute__((vector_size(64)));

// Vectors travel by reference only: passing a 32-byte vector by value from code built for the base
// instruction set would use a different calling convention from code built for AVX2.
template <typename V> [[gnu::always_inline]] inline void Load(V& v, const double* p)
{
    std::memcpy(&v, p, sizeof v);
}

// Term i of kGroups vectors of consecutive outputs: output k adds a[k - i] and a[k - 63 + i].
template <typename V, int kGroups>
[[gnu::always_inline]] inline void AddTerm(V (&acc)[kGroups], const double* a, int i)
{
    constexpr int kLanes = sizeof(V) / sizeof(double);
    V tap;
    Load(tap, kTapLanes.lanes[i]);
#pragma GCC unroll 8
    for (int g = 0; g < kGroups; ++g)
    {
        V newer, older;
        Load(newer, a + g * kLanes - i);
        Load(older, a + g * kLanes - 63 + i);
        acc[g] += tap * (newer + older);
    }
}

// One output per lane, `kGroups` vectors in flight so that the additions of different groups
// overlap; the arithmetic of every lane is exactly the scalar definition's, terms in ascending i.
template <typename V, int kGroups>
[[gnu::always_inline]] inline void DotGroups(const double* a, const double* centre, double offset,
                                             double* out)
{
    constexpr int kLanes = sizeof(V) / sizeof(double);
    V acc[kGroups];
    V tap0;
    Load(tap0, kTapLanes.lanes[0]);
#pragma GCC unroll 8
    for (int g = 0; g < kGroups; ++g)
    {
        V newer, older;
        Load(newer, a + g * kLanes);
        Load(older, a + g * kLanes - 63);
        acc[g] = tap0 * (newer + older);
    }
    AddTerm(acc, a, 1);
    AddTerm(acc, a, 2);
    AddTerm(acc, a, 3);
    // Four terms per step: a quarter of the loop's own work per term. Not more: a term's loads meet
    // those of the term four later, one group on, at the same addresses, and within one step the
    // compiler would keep them in registers it does not have.
#pragma GCC unroll 1
    for (int i = 4; i < kTaps; i += 4)
    {
        AddTerm(acc, a, i);
        AddTerm(acc, a, i + 1);
        AddTerm(acc, a, i + 2);
        AddTerm(acc, a, i + 3);
    }
#pragma GCC unroll 8
    for (int g = 0; g < kGroups; ++g)
    {
        V c;
        Load(c, centre + g * kLanes);
        acc[g] += 0.5 * c;
        acc[g] -= offset;
        std::memcpy(out + g * kLanes, &acc[g], sizeof acc[g]);
    }
}

template <typename V>
[[gnu::always_inline]] inline void Dots(const double* a, const double* centre, double offset, double* out,
                                        int n)
{
    constexpr int kLanes = sizeof(V) / sizeof(double);
    // Eight accumulators, the vector being added and one temporary fit the sixteen registers of
    // the narrower builds.
    constexpr int kGroups = 8;
    int k = 0;
    for (; k + kGroups * kLanes <= n; k += kGroups * kLanes)
        DotGroups<V, kGroups>(a + k, centre + k, offset, out + k);
    for (; k + kLanes <= n; k += kLanes)
        DotGroups<V, 1>(a + k, centre + k, offset, out + k);
    for (; k < n; ++k)
    {
        double acc = Tap(0) * (a[k] + a[k - 63]);
        for (int i = 1; i < kTaps; ++i)
            acc += Tap(i) * (a[k - i] + a[k - 63 + i]);
        acc += 0.5 * centre[k];
        out[k] = acc - offset;
    }
}

template <typename V>
[[gnu::always_inline]] inline bool OffsetWords(const double* x, double offset, double* out, int n)
{
    constexpr int kLanes = sizeof(V) / sizeof(double);
    // Doubling overflows exactly for the words of 2^1023 and more, and then times zero gives NaN (as
    // does a NaN or an infinity); every other word adds a zero. One NaN lane marks the run.
    V probe = {};
    int k = 0;
    for (; k + kLanes <= n; k += kLanes)
    {
        V v;
        std::memcpy(&v, x + k, sizeof v);
        v += offset;
        std::memcpy(out + k, &v, sizeof v);
        probe += (v * 2.) * 0.;
    }
    double sum = 0.;
    for (int lane = 0; lane < kLanes; ++lane)
        sum += probe[lane];
    for (; k < n; ++k)
    {
        out[k] = x[k] + offset;
        sum += (out[k] * 2.) * 0.;
    }
    return sum == sum;
}

template <typename V>
[[gnu::always_inline]] inline void CentreOnly(const double* centre, double beforeCentre, double offset,
                                              double* out, int n)
{
    constexpr int kLanes = sizeof(V) / sizeof(double);
    int k = 0;
    for (; k + kLanes <= n; k += kLanes)
    {
        V c;
        Load(c, centre + k);
        const V v = (beforeCentre + 0.5 * c) - offset;
        std::memcpy(out + k, &v, sizeof v);
    }
    for (; k < n; ++k)
        out[k] = (beforeCentre + 0.5 * centre[k]) - offset;
}

template <typename V> [[gnu::always_inline]] inline void Fill(double* out, double value, int n)
{
    constexpr int kLanes = sizeof(V) / sizeof(double);
    const V v = V{} + value;
    int k = 0;
    for (; k + kLanes <= n; k += kLanes)
        std::memcpy(out + k, &v, sizeof v);
    for (; k < n; ++k)
        out[k] = value;
}

template <typename V> [[gnu::always_inline]] inline bool Within(const double* words, int n, double limit)
{
    constexpr int kLanes = sizeof(V) / sizeof(double);
    // A comparison's lanes: all bits set where true.
    using Mask = decltype(V{} < V{});
    // The magnitude is the word without its sign bit; a comparison with NaN is false.
    const Mask magnitudeBits = Mask{} + std::numeric_limits<std::int64_t>::max();
    // Four independent chains of ANDs, so that a line's scan is not one long chain of them.
    Mask all[4] = {Mask{} - 1, Mask{} - 1, Mask{} - 1, Mask{} - 1};
    const auto keep = [&](Mask& chain, const double* at)
    {
        V w;
        Load(w, at);
        const V magnitude = reinterpret_cast<V>(reinterpret_cast<Mask>(w) & magnitudeBits);
        chain &= magnitude <= limit;
    };
    int k = 0;
    for (; k + 4 * kLanes <= n; k += 4 * kLanes)
    {
        for (int j = 0; j < 4; ++j)
            keep(all[j], words + k + j * kLanes);
    }
    for (; k + kLanes <= n; k += kLanes)
        keep(all[0], words + k);
    const Mask lanes = (all[0] & all[1]) & (all[2] & all[3]);
    // Every lane is 0 or all bits set: their AND is non-zero only when all are set.
    std::int64_t every = -1;
    for (int lane = 0; lane < kLanes; ++lane)
        every &= lanes[lane];
    bool result = every != 0;
    for (; k < n; ++k)
        result &= std::fabs(words[k]) <= limit;
    return result;
}

void DotsSse2(const double* a, const double* centre, double offset, double* out, int n)
{
    Dots<Lanes2>(a, centre, offset, out, n);
}

bool OffsetWordsSse2(const double* x, double offset, double* out, int n)
{
    return OffsetWords<Lanes2>(x, offset, out, n);
}

void CentreOnlySse2(const double* centre, double beforeCentre, double offset, double* out, int n)
{
    CentreOnly<Lanes2>(centre, beforeCentre, offset, out, n);
}

[[gnu::target("avx2")]] void CentreOnlyAvx2(const double* centre, double beforeCentre, double offset,
                                            double* out, int n)
{
    CentreOnly<Lanes4>(centre, beforeCentre, offset, out, n);
}

[[gnu::target("avx512f")]] void CentreOnlyAvx512(const double* centre, double beforeCentre, double offset,
                                                 double* out, int n)
{
    CentreOnly<Lanes8>(centre, beforeCentre, offset, out, n);
}

void FillSse2(double* out, double value, int n)
{
    Fill<Lanes2>(out, value, n);
}

[[gnu::target("avx2")]] void FillAvx2(double* out, double value, int n)
{
    Fill<Lanes4>(out, value, n);
}

[[gnu::target("avx512f")]] void FillAvx512(double* out, double value, int n)
{
    Fill<Lanes8>(out, value, n);
}

bool WithinSse2(const double* words, int n, double limit)
{
    return Within<Lanes2>(words, n, limit);
}

[[gnu::target("avx2")]] bool WithinAvx2(const double* words, int n, double limit)
{
    return Within<Lanes4>(words, n, limit);
}

[[gnu::target("avx512f")]] bool WithinAvx512(const double* words, int n, double limit)
{
    return Within<Lanes8>(words, n, limit);
}

[[gnu::target("avx2")]] bool OffsetWordsAvx2(const double* x, double offset, double* out, int n)
{
    return OffsetWords<Lanes4>(x, offset, out, n);
}

[[gnu::target("avx512f")]] bool OffsetWordsAvx512(const double* x, double offset, double* out, int n)
{
    return OffsetWords<Lanes8>(x, offset, out, n);
}

// AVX2 without FMA: the products are rounded before they are added, as in every other path.
[[gnu::target("avx2")]] void DotsAvx2(const double* a, const double* centre, double offset, double* out,
                                      int n)
{
    Dots<Lanes4>(a, centre, offset, out, n);
}

// The eight words from line + kOffset, line on a 64-byte boundary. A register holds a whole line,
// so a load at any other offset spans two lines, and such loads cost about twice as much as others:
// here they made the sums load-bound. The window is shuffled out of the two aligned lines instead.
template <int kOffset>
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d LineWindow(const double* line)
{
    constexpr int kShift = (kOffset % 8 + 8) % 8;
    const __m512d lower = _mm512_load_pd(line + (kOffset - kShift));
    if constexpr (kShift == 0)
        return lower;
    const __m512d upper = _mm512_load_pd(line + (kOffset - kShift) + 8);
    // The zero-masked form with every lane kept: the plain one trips GCC 12's uninitialised-use
    // warning in its own header. Both are the same instruction.
    return _mm512_castsi512_pd(_mm512_maskz_alignr_epi64(
        static_cast<__mmask8>(0xff), _mm512_castpd_si512(upper), _mm512_castpd_si512(lower), kShift));
}

// Vectors of eight outputs summed together from whole lines. Four, not eight: with the steps
// unrolled the shuffled windows are kept for reuse (below), and fewer groups keep fewer of them.
constexpr int kLinedGroups = 4;

// Term i = 8m + J of the lined groups, a on a 64-byte boundary. Output 8g + lane adds a[8g - i] and
// a[8g - 63 + i]: the words -J and J + 1 on from the lines at a + 8(g - m) and a + 8(g + m - 8).
// J is known when compiling, so every shuffle's shift is too.
template <int J, bool kFirst>
[[gnu::target("avx512f"), gnu::always_inline]] inline void AddLinedTerm(__m512d (&acc)[kLinedGroups],
                                                                        const double* a, int m)
{
    const __m512d tap = _mm512_load_pd(kTapLanes.lanes[8 * m + J]);
#pragma GCC unroll 8
    for (int g = 0; g < kLinedGroups; ++g)
    {
        const __m512d newer = LineWindow<-J>(a + 8 * (g - m));
        const __m512d older = LineWindow<J + 1>(a + 8 * (g + m - 8));
        if constexpr (kFirst)
            acc[g] = tap * (newer + older);
        else
            acc[g] += tap * (newer + older);
    }
}

template <bool kFirst>
[[gnu::target("avx512f"), gnu::always_inline]] inline void AddLinedStep(__m512d (&acc)[kLinedGroups],
                                                                        const double* a, int m)
{
    AddLinedTerm<0, kFirst>(acc, a, m);
    AddLinedTerm<1, false>(acc, a, m);
    AddLinedTerm<2, false>(acc, a, m);
    AddLinedTerm<3, false>(acc, a, m);
    AddLinedTerm<4, false>(acc, a, m);
    AddLinedTerm<5, false>(acc, a, m);
    AddLinedTerm<6, false>(acc, a, m);
    AddLinedTerm<7, false>(acc, a, m);
}

// 8 * kLinedGroups outputs from a on a 64-byte boundary, reading a[-64] to a[8 * kLinedGroups - 1];
// every lane's arithmetic is DotGroups', term by term.
[[gnu::target("avx512f")]] void LinedDots(const double* a, const double* centre, double offset, double* out)
{
    __m512d acc[kLinedGroups];
    AddLinedStep<true>(acc, a, 0);
    // All steps unrolled: group g's window at step m is group g + 1's newer one or group g - 1's
    // older one at step m + 1, so the compiler shuffles each once and keeps it, about half the
    // shuffles of the steps taken one by one.
#pragma GCC unroll 4
    for (int m = 1; m < kTaps / 8; ++m)
        AddLinedStep<false>(acc, a, m);
#pragma GCC unroll 8
    for (int g = 0; g < kLinedGroups; ++g)
    {
        const __m512d c = _mm512_loadu_pd(centre + 8 * g);
        acc[g] += 0.5 * c;
        acc[g] -= offset;
        _mm512_storeu_pd(out + 8 * g, acc[g]);
    }
}

// AVX-512 without FMA either; eight outputs per register. HalfbandFir hands over its streams on a
// line's start; any other a takes the loads that span lines. The lined sums interleave loads,
// shuffles and arithmetic well only when GCC's first scheduling pass runs, weighing register
// pressure: without it they take half as long again. Only here, so the other levels' code stays
// as it was.
#if defined(__GNUC__) && !defined(__clang__)
#define DYX_LINED_SCHEDULING [[gnu::optimize("schedule-insns", "sched-pressure")]]
#else
#define DYX_LINED_SCHEDULING
#endif
[[gnu::target("avx512f")]] DYX_LINED_SCHEDULING void DotsAvx512(const double* a, const double* centre,
                                                                double offset, double* out, int n)
{
    int k = 0;
    if (reinterpret_cast<std::uintptr_t>(a) % 64 == 0)
    {
        for (; k + 8 * kLinedGroups <= n; k += 8 * kLinedGroups)
            LinedDots(a + k, centre + k, offset, out + k);
    }
    Dots<Lanes8>(a + k, centre + k, offset, out + k, n - k);
}

SimdLevel BestLevel()
{
    if (SimdLevelAvailable(SimdLevel::kAvx512))
        return SimdLevel::kAvx512;
    return SimdLevelAvailable(SimdLevel::kAvx2) ? SimdLevel::kAvx2 : SimdLevel::kSse2;
}

std::atomic<SimdLevel>& Level()
{
    static std::atomic<SimdLevel> level{BestLevel()};
    return level;
}

} // namespace

bool SimdLevelAvailable(SimdLevel level)
{
    __builtin_cpu_init();
    switch (level)
    {
    case SimdLevel::kSse2:
        return true;
    case SimdLevel::kAvx2:
        return __builtin_cpu_supports("avx2");
    case SimdLevel::kAvx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    }
    return false;
}

const char* SimdLevelName(SimdLevel level)
{
    switch (level)
    {
    case SimdLevel::kSse2:
        return "Sse2";
    case SimdLevel::kAvx2:
        return "Avx2";
    case SimdLevel::kAvx512:
        return "Avx512";
    }
    return "Unknown";
}

SimdLevel ActiveSimdLevel()
{
    return Level().load(std::memory_order_relaxed);
}

bool SetSimdLevel(SimdLevel level)
{
    if (!SimdLevelAvailable(level))
        return false;
    Level().store(level, std::memory_order_relaxed);
    return true;
}

void HalfbandDots(const double* a, const double* centre, double offset, double* out, int n)
{
    switch (ActiveSimdLevel())
    {
    case SimdLevel::kAvx512:
        DotsAvx512(a, centre, offset, out, n);
        break;
    case SimdLevel::kAvx2:
        DotsAvx2(a, centre, offset, out, n);
        break;
    case SimdLevel::kSse2:
        DotsSse2(a, centre, offset, out, n);
        break;
    }
}

bool WordsWithin(const double* words, int n, double limit)
{
    switch (ActiveSimdLevel())
    {
    case SimdLevel::kAvx512:
        return WithinAvx512(words, n, limit);
    case SimdLevel::kAvx2:
        return WithinAvx2(words, n, limit);
    case SimdLevel::kSse2:
        break;
    }
    return WithinSse2(words, n, limit);
}

void HalfbandCentreOnly(const double* centre, double beforeCentre, double offset, double* out, int n)
{
    switch (ActiveSimdLevel())
    {
    case SimdLevel::kAvx512:
        CentreOnlyAvx512(centre, beforeCentre, offset, out, n);
        return;
    case SimdLevel::kAvx2:
        CentreOnlyAvx2(centre, beforeCentre, offset, out, n);
        return;
    case SimdLevel::kSse2:
        break;
    }
    CentreOnlySse2(centre, beforeCentre, offset, out, n);
}

void HalfbandFillWords(double* out, double value, int n)
{
    switch (ActiveSimdLevel())
    {
    case SimdLevel::kAvx512:
        FillAvx512(out, value, n);
        return;
    case SimdLevel::kAvx2:
        FillAvx2(out, value, n);
        return;
    case SimdLevel::kSse2:
        break;
    }
    FillSse2(out, value, n);
}

bool HalfbandOffsetWords(const double* x, double offset, double* out, int n)
{
    switch (ActiveSimdLevel())
    {
    case SimdLevel::kAvx512:
        return OffsetWordsAvx512(x, offset, out, n);
    case SimdLevel::kAvx2:
        return OffsetWordsAvx2(x, offset, out, n);
    case SimdLevel::kSse2:
        break;
    }
    return OffsetWordsSse2(x, offset, out, n);
}

} // namespace dyx
