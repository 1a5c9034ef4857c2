#include "dsp/Biquad.h"
#include "dsp/Compressor.h"
#include "dsp/HalfbandDots.h"
#include "dsp/HalfbandFir.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dyx
{
namespace
{

constexpr std::size_t kInputLength = 4096; // a power of two, so the index wraps with a mask

template <typename T> std::vector<T> Noise(T amplitude)
{
    return test::UniformNoise(static_cast<int>(kInputLength), amplitude, 1);
}

// One call per iteration: the reported time is nanoseconds per sample.
void BiquadProcess(benchmark::State& state)
{
    Biquad filter(kBiquadPeak, 500.0 / 44100.0, 0.407, 6.0);
    const std::vector<float> input = Noise(0.5f);
    std::size_t n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(filter.Process(input[n++ & (kInputLength - 1)]));
    }
}
BENCHMARK(BiquadProcess);

// The compressor's per-sample work as the chain does it: detector, gain computer, then the six
// setters with the current parameter values.
void DetectorAndGainComputer(benchmark::State& state)
{
    compressor comp;
    const std::vector<double> input = Noise(1.0);
    double attackMs = 0.5;
    double releaseMs = 100.0;
    double ratio = 4.0;
    double thresholdDb = -12.0;
    std::size_t n = 0;
    for (auto _ : state)
    {
        const double envelope = comp.DYXCOMP::Process(input[n++ & (kInputLength - 1)]);
        benchmark::DoNotOptimize(comp.ComputeGainReduction(envelope));
        // The settings come from values another thread may change.
        benchmark::DoNotOptimize(attackMs);
        benchmark::DoNotOptimize(releaseMs);
        benchmark::DoNotOptimize(ratio);
        benchmark::DoNotOptimize(thresholdDb);
        comp.SetAttack(attackMs);
        comp.SetRelease(releaseMs);
        comp.SetHold(0.0);
        comp.SetRatio(ratio);
        comp.SetThreshold(thresholdDb);
        comp.SetKnee(0.2);
    }
}
BENCHMARK(DetectorAndGainComputer);

void HalfbandFirProcess(benchmark::State& state)
{
    HalfbandFir filter;
    const std::vector<double> input = Noise(1.0);
    std::size_t n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(filter.Process(input[n++ & (kInputLength - 1)]));
    }
}
BENCHMARK(HalfbandFirProcess);

// The 2x pair operations over blocks of 256 host samples; items are host samples, so the rate
// compares with two HalfbandFirProcess calls per item.
// The argument is the instruction-set level of the pair sums (0 SSE2, 1 AVX2, 2 AVX-512); every level
// gives the same bits.
bool ForceSimdLevel(benchmark::State& state)
{
    const auto level = static_cast<SimdLevel>(state.range(0));
    if (!SetSimdLevel(level))
    {
        state.SkipWithError("the processor lacks this level");
        return false;
    }
    state.SetLabel(SimdLevelName(level));
    return true;
}

void HalfbandFirInterpolate(benchmark::State& state)
{
    if (!ForceSimdLevel(state))
        return;
    HalfbandFir filter;
    const std::vector<double> input = Noise(1.0);
    std::vector<double> first(256), second(256);
    std::size_t n = 0;
    for (auto _ : state)
    {
        filter.Interpolate(input.data() + (n & (kInputLength - 1)), first.data(), second.data(), 256);
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(second.data());
        n += 256;
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(HalfbandFirInterpolate)->DenseRange(0, 2);

void HalfbandFirDecimate(benchmark::State& state)
{
    if (!ForceSimdLevel(state))
        return;
    HalfbandFir filter;
    const std::vector<double> input = Noise(1.0);
    std::vector<double> out(256);
    std::size_t n = 0;
    for (auto _ : state)
    {
        const double* first = input.data() + (n & (kInputLength - 1));
        filter.Decimate(first, first + 1, out.data(), 255);
        benchmark::DoNotOptimize(out.data());
        n += 256;
    }
    state.SetItemsProcessed(state.iterations() * 255);
}
BENCHMARK(HalfbandFirDecimate)->DenseRange(0, 2);

// The AVX-512 sums alone, 256 outputs per iteration, with a at the argument's word of a 64-byte
// line: at word 0 the windows are shuffled out of whole lines, at any other word they are loaded,
// and such loads span two lines (the streams of HalfbandFir always start at word 0).
void HalfbandDotsAtLineWord(benchmark::State& state)
{
    if (!SetSimdLevel(SimdLevel::kAvx512))
    {
        state.SkipWithError("the processor lacks AVX-512");
        return;
    }
    constexpr int kOutputs = 256;
    const auto word = static_cast<std::size_t>(state.range(0));
    std::vector<double> line = Noise(1.0);
    const std::vector<double> centre = Noise(1.0);
    std::vector<double> out(kOutputs);
    const auto misaligned = reinterpret_cast<std::uintptr_t>(line.data()) / sizeof(double) % 8;
    const double* a = line.data() + (8 - misaligned) % 8 + 64 + word;
    for (auto _ : state)
    {
        HalfbandDots(a, centre.data(), 1e-15, out.data(), kOutputs);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kOutputs);
}
BENCHMARK(HalfbandDotsAtLineWord)->Arg(0)->Arg(1);

} // namespace
} // namespace dyx
