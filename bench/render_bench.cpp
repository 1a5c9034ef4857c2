// A minute of stereo programme at 44.1 kHz rendered through the host simulator, as `dyx render`
// drives it: blocks of 512 frames of 32-bit samples. The "realtime" counter is seconds of audio per
// second of work, the render's speed as a multiple of real time.

#include "bindings/aax/HostSimulator.h"
#include "plugin/DYXConfig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kBlock = 512;

// A tone whose level swells and falls every second, so that the compressor keeps working.
std::vector<float> Programme(double frequency)
{
    std::vector<float> x(static_cast<std::size_t>(kRate) * kSeconds);
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        x[i] = static_cast<float>((0.1 + 0.8 * std::fabs(std::sin(M_PI * t))) *
                                  std::sin(2. * M_PI * frequency * t));
    }
    return x;
}

// Host identifiers are the parameter index + 1; values are normalised.
void SetParameter(dyx::HostSimulator& host, int index, double normalised)
{
    host.SetParameterNormalised(std::to_string(index + 1), normalised);
}

void BM_RenderMinuteStereo(benchmark::State& state)
{
    const std::vector<float> left = Programme(220.), right = Programme(330.);
    std::vector<float> outLeft(kBlock), outRight(kBlock);
    for (auto _ : state)
    {
        state.PauseTiming();
        dyx::HostSimulator host;
        host.Instantiate(2, kRate);
        SetParameter(host, dyx::kInput, 0.4);     // 24 dB
        SetParameter(host, dyx::kRatio, 1. / 3.); // 4:1
        SetParameter(host, dyx::kOversampling, static_cast<double>(state.range(0)));
        state.ResumeTiming();
        for (std::size_t start = 0; start < left.size(); start += kBlock)
        {
            const int frames = static_cast<int>(std::min<std::size_t>(kBlock, left.size() - start));
            const float* in[2] = {left.data() + start, right.data() + start};
            float* out[2] = {outLeft.data(), outRight.data()};
            host.Render(in, out, frames);
        }
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_RenderMinuteStereo)
    ->ArgName("oversampling")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
