// Drives a fresh DYX through the host binding as a careless host would: any layout and sample
// rate, any announced largest block, parameter changes by any ID with any value (NaN and infinities
// included), blocks of any length with missing buffers and garbage samples, chunks of random bytes,
// restores racing automation, editors opening and closing. After every step it checks what a host
// relies on: every block whose input is sane comes out finite (whatever came before), every result
// code is the documented one, and each parameter's host value, own value and the chain's cached
// value agree.

#include "host/aax/AAXResult.h"
#include "host/aax/EditorControls.h"
#include "host/aax/HostSimulator.h"
#include "plugin/DYX.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{

using dyx::DYX;
using dyx::HostSimulator;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Enough for every block this host sends; a host never claims more frames than its buffers hold.
constexpr int kMaxFrames = 20000;

double PickSampleRate(FuzzedDataProvider& in)
{
    static constexpr double kRates[] = {44100., 48000., 22050., 96000., 192000., 768000., 8000.,
                                        11025., 16000., 20000., 0., -44100., kNaN, kInf};
    if (in.ConsumeBool())
        return in.PickValueInArray(kRates);
    return in.ConsumeFloatingPointInRange(1., 1e6);
}

int PickAnnouncedBlock(FuzzedDataProvider& in)
{
    static constexpr int kSizes[] = {0, 512, 1, 64, 4096, 8192, 1'000'000'000, 0x7FFFFFFF, -1};
    return in.ConsumeBool() ? in.PickValueInArray(kSizes) : in.ConsumeIntegral<int>();
}

double PickNormalised(FuzzedDataProvider& in)
{
    static constexpr double kSpecial[] = {0., 1., 0.5, -1., 2., kNaN, kInf, -kInf, 1e300, -0.};
    return in.ConsumeBool() ? in.PickValueInArray(kSpecial) : in.ConsumeProbability<double>();
}

std::string PickID(FuzzedDataProvider& in, const HostSimulator& host)
{
    const auto& parameters = host.Parameters();
    switch (in.ConsumeIntegralInRange(0, 5))
    {
    case 0:
        return in.ConsumeRandomLengthString(8);
    case 1:
        return "11"; // the meter's index + 1: never registered
    default:
        return parameters[in.ConsumeIntegralInRange<std::size_t>(0, parameters.size() - 1)].id;
    }
}

// The chain's cached values follow from the parameters' values, whatever order changes came in.
void RequireCacheFollowsParameters(const DYX& plugin)
{
    auto value = [&](int i) { return plugin.GetParam(i)->GetValue(); };
    static constexpr double kRatios[] = {2., 4., 8., 12.};
    Require(plugin.CachedInputDb() == value(dyx::kInput));
    Require(plugin.CachedOutputFactor() == std::pow(10., value(dyx::kOutput) / 20.));
    Require(plugin.CachedAttackMs() == value(dyx::kAttack));
    Require(plugin.CachedReleaseMs() == value(dyx::kRelease));
    Require(plugin.CachedRatio() == kRatios[static_cast<int>(value(dyx::kRatio))]);
    Require(plugin.CachedHighpassHz() == value(dyx::kHighpass));
    Require(plugin.CachedMix() == value(dyx::kMix) / 100.);
    Require(plugin.CachedMidFreqHz() == value(dyx::kMidFreq));
    Require(plugin.CachedMidGainDb() == value(dyx::kMidGain));
    Require(plugin.CachedHighFreqDb() == value(dyx::kHighFreq));
    Require(plugin.CachedBypass() == static_cast<int>(value(dyx::kBypass)));
    Require(plugin.CachedInterstage() == static_cast<int>(value(dyx::kInterstage)));
    Require(plugin.CachedOversampleFactor() == 2 * static_cast<int>(value(dyx::kOversampling)));
    Require(plugin.CachedOversampleLatency() == 64 * static_cast<int>(value(dyx::kOversampling)));
    Require(plugin.CachedSidechain() == static_cast<int>(value(dyx::kSidechain)));
}

// The host's value of every registered parameter is the parameter's own, and the cache follows.
void RequireConsistent(const HostSimulator& host)
{
    const DYX& plugin = static_cast<const DYX&>(host.Plugin());
    const dyx::AAXParameterRegistry& registry = plugin.HostParameters();
    for (int position = 0; position < registry.Count(); ++position)
    {
        const int paramIdx = registry.Parameters()[static_cast<std::size_t>(position)].paramIdx;
        if (paramIdx < 0)
            continue;
        const dyx::IParam& param = *plugin.GetParam(paramIdx);
        const double v = param.GetValue();
        Require(std::isfinite(v) && v >= param.GetMin() && v <= param.GetMax());
        // The host maps through its own taper: a restored value may differ in the last bits.
        Require(std::fabs(registry.Value(position) - v) <= 1e-9 * (param.GetMax() - param.GetMin()));
    }
    RequireCacheFollowsParameters(plugin);
}

// One block's worth of host buffers; sane input is at most 4 in magnitude (+12 dBFS).
struct Block
{
    std::array<std::vector<float>, 3> inputs; // main left, main right, side-chain
    std::array<std::vector<float>, 2> outputs;
};

// Fills the channels, some with garbage samples; true when every main-input sample is sane.
bool FillInputs(FuzzedDataProvider& in, Block& block, int frames)
{
    static constexpr float kGarbage[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         1e30f,
                                         FLT_MAX,
                                         -FLT_MAX,
                                         1e10f,
                                         -3e5f};
    bool sane = true;
    const float level = static_cast<float>(in.ConsumeProbability<double>() * 4.);
    for (std::size_t c = 0; c < block.inputs.size(); ++c)
    {
        std::vector<float>& channel = block.inputs[c];
        channel.assign(static_cast<std::size_t>(frames), 0.f);
        const int period = in.ConsumeIntegralInRange(2, 400);
        for (int i = 0; i < frames; ++i)
            channel[static_cast<std::size_t>(i)] = level * std::sin(6.2831853f * static_cast<float>(i % period) / period);
        for (int n = in.ConsumeIntegralInRange(0, 2); n > 0 && frames > 0; --n)
        {
            channel[in.ConsumeIntegralInRange<std::size_t>(0, static_cast<std::size_t>(frames - 1))] =
                in.PickValueInArray(kGarbage);
            // Garbage on the side-chain only drives the detector, whose output is always finite.
            sane = sane && c == 2;
        }
    }
    return sane;
}

void RenderOneBlock(FuzzedDataProvider& in, HostSimulator& host, Block& block, bool masterBypass)
{
    int frames = 0;
    switch (in.ConsumeIntegralInRange(0, 4))
    {
    case 0:
        frames = in.PickValueInArray({0, -1, -100000, 1, 2, 63, 64, 65, 511, 512, 513});
        break;
    case 1:
        frames = in.ConsumeIntegralInRange(513, kMaxFrames);
        break;
    default:
        frames = in.ConsumeIntegralInRange(1, 1100);
        break;
    }
    const int n = frames > 0 ? frames : 0;
    const bool sane = FillInputs(in, block, n);
    for (auto& channel : block.outputs)
        channel.assign(static_cast<std::size_t>(n), 0.f);

    const bool nullInputs = in.ConsumeIntegralInRange(0, 15) == 0;
    const bool nullOutputs = in.ConsumeIntegralInRange(0, 15) == 0;
    const float* inputs[2] = {block.inputs[0].data(), block.inputs[1].data()};
    float* outputs[2] = {block.outputs[0].data(), block.outputs[1].data()};
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        inputs[in.ConsumeIntegralInRange(0, 1)] = nullptr;
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        outputs[in.ConsumeIntegralInRange(0, 1)] = nullptr;
    const float* sidechain = in.ConsumeBool() ? block.inputs[2].data() : nullptr;

    host.Render(nullInputs ? nullptr : inputs, nullOutputs ? nullptr : outputs, frames, sidechain);

    // A block of sane input comes out finite whatever earlier blocks held. (The host's own bypass
    // plays the input delayed by the latency, earlier garbage included, as a delay must.)
    if (sane && !masterBypass && !nullOutputs)
    {
        for (int c = 0; c < host.Channels(); ++c)
        {
            if (!outputs[c])
                continue;
            for (int i = 0; i < n; ++i)
                Require(std::isfinite(block.outputs[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]));
        }
    }
}

// The host's own bypass as the host holds it.
bool MasterBypass(const HostSimulator& host)
{
    double bypass = 0.;
    Require(host.GetParameterNormalised(dyx::IPlugAAX::kMasterBypassID, bypass) == dyx::kAAXSuccess);
    return bypass >= 0.5;
}

class IgnoringControls final : public dyx::EditorControls
{
public:
    void SetParamValueFromHost(int, double) override {}
    void SetParamHighlight(int, bool, int) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    HostSimulator host;
    const int channels = in.ConsumeIntegralInRange(0, 3);
    const double rate = PickSampleRate(in);
    const int announced = PickAnnouncedBlock(in);
    const int result = host.Instantiate(channels, rate, in.ConsumeBool() ? "Fuzz" : nullptr, announced);
    const bool usable = channels >= 1 && channels <= 2 && rate >= DYX::kMinSampleRate && std::isfinite(rate);
    Require(usable == (result == dyx::kAAXSuccess));
    if (!usable)
        return 0;
    Require(host.Plugin().GetBlockLength() >= 1 &&
            host.Plugin().GetBlockLength() <= dyx::IPlugProcessor::kMaxBlockLength);
    RequireConsistent(host);

    Block block;
    IgnoringControls controls;
    bool masterBypass = false;
    int threadsLeft = 2; // threads are slow to start; a few per input suffice
    while (in.remaining_bytes() > 0)
    {
        switch (in.ConsumeIntegralInRange(0, 9))
        {
        case 0:
        case 1:
        case 2:
        {
            const std::string id = PickID(in, host);
            const double n = PickNormalised(in);
            const int position = host.Plugin().HostParameters().Find(id.c_str());
            const int r = host.SetParameterNormalised(id, n);
            if (position < 0)
                Require(r == dyx::kAAXErrorInvalidParameterID);
            else if (std::isnan(n))
                Require(r == dyx::kAAXErrorInvalidParameterValue);
            else
                Require(r == dyx::kAAXSuccess);
            RequireConsistent(host);
            masterBypass = MasterBypass(host);
            break;
        }
        case 3:
        case 4:
        case 5:
            RenderOneBlock(in, host, block, masterBypass);
            break;
        case 6:
        {
            // A chunk of random bytes restores and leaves everything consistent.
            const std::vector<std::uint8_t> bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 200));
            Require(host.SetChunk(bytes) == dyx::kAAXSuccess);
            RequireConsistent(host);
            bool equal = false;
            Require(host.CompareChunk(bytes, equal) == dyx::kAAXSuccess);
            break;
        }
        case 7:
        {
            // A restore racing the host's automation of the same parameters.
            std::vector<std::uint8_t> chunk;
            Require(host.GetChunk(chunk) == dyx::kAAXSuccess);
            const std::string id = PickID(in, host);
            const double n = PickNormalised(in);
            if (threadsLeft > 0)
            {
                --threadsLeft;
                std::thread automation(
                    [&host, id, n]
                    {
                        for (int k = 0; k < 20; ++k)
                            host.SetParameterNormalised(id, k % 2 ? n : 1. - n);
                    });
                Require(host.SetChunk(chunk) == dyx::kAAXSuccess);
                automation.join();
            }
            RequireConsistent(host);
            masterBypass = MasterBypass(host);
            break;
        }
        case 8:
            // Editors open and close at any time, between and during automation.
            host.Plugin().AttachEditorControls(in.ConsumeBool() ? &controls : nullptr);
            break;
        case 9:
            // A host may announce a new largest block while audio is stopped.
            host.Plugin().SetMaxBlockSize(PickAnnouncedBlock(in));
            break;
        }
    }
    host.Plugin().AttachEditorControls(nullptr);
    return 0;
}
