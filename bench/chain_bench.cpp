/*
 * Times the plug-in per stereo frame at two depths: BlockEntry goes through ProcessBuffers with
 * float buffers, Chain through RenderBlock with doubles. Both build a fresh plug-in, set its
 * parameters and generate the signals before the timed loop, then step through one second of
 * synthetic drums in blocks of 512 and start over near its end. The registrations at the bottom
 * give both the same three set-ups, and Chain runs each of them on both of its paths.
 */
#include "plugin/DYX.h"
#include "tests/support/TestSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

using dyx::DYX;

constexpr double kSampleRate = 44100.;
constexpr int kBlock = 512;
constexpr int kProgrammeFrames = 44100;

// A drum-like programme: a decaying low thump every half second over noise bursts, so that the
// compressor keeps moving between attack and release.
std::vector<float> DrumProgramme(std::uint32_t seed)
{
    std::vector<float> x(kProgrammeFrames);
    dyx::test::LcgNoise lcg(seed);
    for (int i = 0; i < kProgrammeFrames; ++i)
    {
        const double noise = lcg.Next();
        // Time since the last thump: 22050 frames are half a second, and since t restarts at 0 the
        // sine begins each thump at a zero crossing.
        const double t = (i % 22050) / kSampleRate;
        const double kick = std::sin(2.0 * M_PI * 55.0 * t) * std::exp(-t * 12.0);
        // A burst restarts every 5512 frames, about 125 ms, by which time the envelope has fallen
        // to exp(-7.5), roughly 0.0006, so the bursts stay separate.
        const double hat = noise * std::exp(-((i % 5512) / kSampleRate) * 60.0) * 0.3;
        x[i] = static_cast<float>(0.8 * kick + hat);
    }
    return x;
}

void SetParam(DYX& plugin, int index, double value)
{
    plugin.ChangeParam(index, dyx::ParamValue::Real(value), dyx::ParamSource::kHost);
}

// ns per stereo frame of the whole block entry: conversion, routing, the chain and conversion back.
void BlockEntry(benchmark::State& state, int oversampling, int interstage, bool externalSidechain)
{
    DYX plugin;
    plugin.SetSampleRate(kSampleRate);
    plugin.ResetProcessing();
    SetParam(plugin, dyx::kInput, 24.);
    SetParam(plugin, dyx::kRatio, 1.); // 4:1
    SetParam(plugin, dyx::kAttack, 0.2);
    SetParam(plugin, dyx::kOversampling, oversampling);
    SetParam(plugin, dyx::kInterstage, interstage);
    SetParam(plugin, dyx::kSidechain, externalSidechain ? 1. : 0.);

    const std::vector<float> left = DrumProgramme(1), right = DrumProgramme(2), key = DrumProgramme(3);
    std::vector<float> outL(kBlock), outR(kBlock);
    float* outputs[2] = {outL.data(), outR.data()};
    int position = 0;
    for (auto _ : state)
    {
        // Without the external side-chain nInputs is 2, so the key pointer stays in the array but
        // is not counted.
        const float* inputs[3] = {left.data() + position, right.data() + position, key.data() + position};
        plugin.ProcessBuffers({.inputs = inputs,
                               .nInputs = externalSidechain ? 3 : 2,
                               .outputs = outputs,
                               .nOutputs = 2,
                               .frames = kBlock,
                               .inputChannels = 2,
                               .outputChannels = 2,
                               .sidechainIndex = externalSidechain ? 2 : 0});
        benchmark::DoNotOptimize(outL.data());
        position += kBlock;
        // Only whole blocks are played: 86 of them reach frame 44032, another would need 44544 of
        // the 44100 frames, so the last 68 are left out and no read passes the end.
        if (position + kBlock > kProgrammeFrames)
            position = 0;
    }
    // Frames as an inverted rate: seconds per stereo frame, printed as e.g. "57ns".
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The same frame count as a plain rate: items per second are stereo frames per second.
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// ns per stereo frame of RenderBlock alone (64-bit buffers, no conversion), on the phased path
// and on the plain per-sample path that gives the same bits.
void Chain(benchmark::State& state, int oversampling, int interstage, bool externalSidechain,
           DYX::ChainPath path)
{
    DYX plugin;
    plugin.SetSampleRate(kSampleRate);
    plugin.ResetProcessing();
    plugin.SetChainPath(path);
    SetParam(plugin, dyx::kInput, 24.);
    SetParam(plugin, dyx::kRatio, 1.); // 4:1
    SetParam(plugin, dyx::kAttack, 0.2);
    SetParam(plugin, dyx::kOversampling, oversampling);
    SetParam(plugin, dyx::kInterstage, interstage);
    SetParam(plugin, dyx::kSidechain, externalSidechain ? 1. : 0.);

    std::vector<std::vector<double>> in;
    // Seed 3 comes twice, so inputs 2 and 3 hold the same samples, the signal BlockEntry passes as
    // its single key channel.
    for (std::uint32_t seed : {1u, 2u, 3u, 3u})
    {
        const std::vector<float> x = DrumProgramme(seed);
        // Widened to double here, outside the timed loop, because RenderBlock takes 64-bit
        // samples.
        in.emplace_back(x.begin(), x.end());
    }
    std::vector<double> outL(kBlock), outR(kBlock);
    double* outputs[2] = {outL.data(), outR.data()};
    int position = 0;
    for (auto _ : state)
    {
        double* inputs[4] = {in[0].data() + position, in[1].data() + position, in[2].data() + position,
                             in[3].data() + position};
        plugin.RenderBlock(inputs, outputs, kBlock);
        benchmark::DoNotOptimize(outL.data());
        position += kBlock;
        if (position + kBlock > kProgrammeFrames)
            position = 0;
    }
    // For example, 1000 iterations in 25.6 ms are 512000 frames at 20 million a second, which
    // inverts to 50 ns per frame.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * kBlock);
}

} // namespace

// After the case name come oversampling, interstage, external side-chain and the path. A case and
// its _plain twin differ in the path alone, so their times compare directly.
BENCHMARK_CAPTURE(Chain, base_rate, 0, 0, false, DYX::ChainPath::kPhased)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Chain, base_rate_plain, 0, 0, false, DYX::ChainPath::kPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Chain, oversampled, 1, 0, false, DYX::ChainPath::kPhased)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Chain, oversampled_plain, 1, 0, false, DYX::ChainPath::kPlain)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Chain, interstage_external_sidechain, 0, 1, true, DYX::ChainPath::kPhased)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Chain, interstage_external_sidechain_plain, 0, 1, true, DYX::ChainPath::kPlain)
    ->Unit(benchmark::kMicrosecond);
// These repeat the set-ups of Chain under the same names. BlockEntry sets no path, so it runs on
// the one the plug-in starts with.
BENCHMARK_CAPTURE(BlockEntry, base_rate, 0, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlockEntry, oversampled, 1, 0, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlockEntry, interstage_external_sidechain, 0, 1, true)->Unit(benchmark::kMicrosecond);
