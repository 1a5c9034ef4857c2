// Drives a fresh DYX through the host binding as a careless host would: any layout and sample
// rate, any announced largest block, parameter changes by any ID with any value (NaN and infinities
// included), blocks of any length with missing buffers and garbage samples, chunks of random bytes,
// restores racing automation, editors opening and closing, re-activation, editor blocks of any
// shape in chunks and (where the LV2 binding is built) over the LV2 atom ports with notify buffers of
// any size. After every step it checks what a host relies on: every block whose input is sane comes
// out finite (whatever came before), a re-activated instance plays exactly like a new one, the
// editor opens at a size of the panel's shape, every notify buffer holds a valid sequence, every
// result code is the documented one, and each parameter's host value, own value and the chain's
// cached value agree.

#include "bindings/aax/HostSimulator.h"
#include "framework/EditorBlockRule.h"
#include "framework/EditorControls.h"
#include "framework/aax/AAXResult.h"
#include "plugin/DYX.h"

#ifdef DYX_FUZZ_HAVE_LV2
#include "bindings/lv2/LV2Instance.h"
#include "bindings/lv2shared/LV2EditorBlockMessages.h"

#include <lv2/atom/util.h>
#endif

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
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
    static constexpr double kRates[] = {44100., 48000., 22050., 96000.,  192000., 768000., 8000.,   11025.,
                                        16000., 20000., 0.,     -44100., kNaN,    kInf,    768001., 1e300};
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
            channel[static_cast<std::size_t>(i)] =
                level * std::sin(6.2831853f * static_cast<float>(i % period) / period);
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
                Require(
                    std::isfinite(block.outputs[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)]));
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

// Editor blocks as hosts, damaged files and careless user interfaces hand them over.
dyx::IEditorDelegate::EditorState PickEditorBlock(FuzzedDataProvider& in)
{
    static constexpr dyx::IEditorDelegate::EditorState kBlocks[] = {
        {955, 258, 1.f},
        {955, 258, 0.5f},
        {955, 258, 2.f},
        {0, 0, 0.f},
        {-1, -1, -1.f},
        {477, 516, 1.f},
        {1910, 516, 1.f},
        {955, 258, 2.5f},
        {955, 0, 0.f},
        {0, 0, std::numeric_limits<float>::quiet_NaN()},
        {0x7fffffff, 0x7fffffff, std::numeric_limits<float>::infinity()},
        {955, 258, -0.f},
    };
    if (in.ConsumeBool())
        return in.PickValueInArray(kBlocks);
    return {in.ConsumeIntegral<std::int32_t>(), in.ConsumeIntegral<std::int32_t>(),
            in.ConsumeFloatingPoint<float>()};
}

// The editor's window as the host would open it now: within the panel's sizes and of its shape.
void RequirePanelShapedView(const HostSimulator& host)
{
    const dyx::AAXViewSize size = host.Plugin().GetEditorViewSize();
    const dyx::Config& config = host.Plugin().GetConfig();
    Require(size.width >= config.plugMinWidth && size.width <= config.plugMaxWidth);
    Require(size.height >= config.plugMinHeight && size.height <= config.plugMaxHeight);
    // w : h = 955 : 258 up to the rounding of each side.
    const std::int64_t skew =
        std::int64_t{size.width} * config.plugHeight - std::int64_t{size.height} * config.plugWidth;
    Require(std::llabs(skew) <= config.plugWidth + config.plugHeight);
}

// Re-activation: the instance forgets its past and must then play, sample for sample, what a new
// instance with the same settings plays.
void RequireReactivationLikeNew(FuzzedDataProvider& in, HostSimulator& host, int channels, double rate,
                                int announced, Block& block, bool masterBypass)
{
    std::vector<std::uint8_t> chunk;
    Require(host.GetChunk(chunk) == dyx::kAAXSuccess);
    HostSimulator fresh;
    Require(fresh.Instantiate(channels, rate, nullptr, announced) == dyx::kAAXSuccess);
    // The same slices as the instance under test: garbage input is forgotten at the end of the
    // slice it arrived in, so only equal slicing gives equal samples after an infinity.
    fresh.Plugin().SetMaxBlockSize(host.Plugin().GetBlockLength());
    Require(fresh.SetChunk(chunk) == dyx::kAAXSuccess);
    Require(fresh.SetParameterNormalised(dyx::IPlugAAX::kMasterBypassID, masterBypass ? 1. : 0.) ==
            dyx::kAAXSuccess);
    static_cast<DYX&>(host.Plugin()).ForgetProcessingHistory();

    for (int round = in.ConsumeIntegralInRange(1, 3); round > 0; --round)
    {
        const int frames = in.ConsumeIntegralInRange(1, 1100);
        FillInputs(in, block, frames);
        std::array<std::vector<float>, 2> expected;
        for (std::size_t c = 0; c < 2; ++c)
        {
            block.outputs[c].assign(static_cast<std::size_t>(frames), 0.f);
            expected[c].assign(static_cast<std::size_t>(frames), 0.f);
        }
        const float* inputs[2] = {block.inputs[0].data(), block.inputs[1].data()};
        float* outputs[2] = {block.outputs[0].data(), block.outputs[1].data()};
        float* freshOutputs[2] = {expected[0].data(), expected[1].data()};
        host.Render(inputs, outputs, frames, block.inputs[2].data());
        fresh.Render(inputs, freshOutputs, frames, block.inputs[2].data());
        for (std::size_t c = 0; c < static_cast<std::size_t>(host.Channels()); ++c)
            Require(std::memcmp(block.outputs[c].data(), expected[c].data(),
                                static_cast<std::size_t>(frames) * sizeof(float)) == 0);
    }
}

#ifdef DYX_FUZZ_HAVE_LV2
// The LV2 binding's atom ports as a host drives them: patch:Set and patch:Get on the control port,
// a notify buffer of any size. The notify port must always hold a valid sequence of whole answers,
// and a block that is not the editor's never reaches the state.
class LV2AtomPorts
{
public:
    LV2AtomPorts()
        : mMapFeature{LV2_URID__map, &mMap},
          mInstance(dyx::LV2Instance::Create(dyx::LV2Variant::kStereo, 48000., mFeatures)), mMessages(mMap)
    {
        Require(mInstance != nullptr);
        mMessages.InitForge(mForge);
        mInstance->ConnectPort(static_cast<std::uint32_t>(mInstance->Layout().EditorInputPort()),
                               mControl.data());
        mInstance->ConnectPort(static_cast<std::uint32_t>(mInstance->Layout().EditorOutputPort()),
                               mNotify.data());
        mInstance->Activate();
    }

    void Step(FuzzedDataProvider& in)
    {
        lv2_atom_forge_set_buffer(&mForge, reinterpret_cast<std::uint8_t*>(mControl.data()),
                                  mControl.size() * sizeof(std::uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&mForge, &sequence, 0);
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        {
            lv2_atom_forge_frame_time(&mForge, 0);
            if (in.ConsumeBool())
                mMessages.WriteGet(mForge);
            else
                mMessages.WriteSet(mForge, PickEditorBlock(in));
        }
        lv2_atom_forge_pop(&mForge, &sequence);

        constexpr std::uint8_t kCanary = 0x5A;
        auto* bytes = reinterpret_cast<std::uint8_t*>(mNotify.data());
        std::memset(bytes, kCanary, mNotify.size() * sizeof(std::uint64_t));
        const std::uint32_t capacity = in.ConsumeIntegralInRange<std::uint32_t>(0, 160);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(bytes);
        out->atom.size = capacity;
        out->atom.type = 0;
        mInstance->Run(static_cast<std::uint32_t>(in.ConsumeIntegralInRange(0, 64)));

        // Nothing past the buffer; a header the host can read; whole events only.
        const std::size_t written = std::max<std::size_t>(capacity, sizeof(LV2_Atom));
        for (std::size_t i = written; i < written + 32; ++i)
            Require(bytes[i] == kCanary);
        if (capacity < sizeof(LV2_Atom))
            return;
        Require(out->atom.type == mMessages.Sequence());
        if (capacity < sizeof(LV2_Atom_Sequence))
        {
            Require(out->atom.size == 0);
            return;
        }
        Require(out->atom.size >= sizeof(LV2_Atom_Sequence_Body) &&
                sizeof(LV2_Atom) + out->atom.size <= capacity);
        LV2_ATOM_SEQUENCE_FOREACH(out, event)
        {
            const auto* end =
                reinterpret_cast<const std::uint8_t*>(&event->body) + lv2_atom_total_size(&event->body);
            Require(end <= reinterpret_cast<const std::uint8_t*>(&out->body) + out->atom.size);
            dyx::IEditorDelegate::EditorState block;
            Require(mMessages.Read(&event->body, lv2_atom_total_size(&event->body), block) ==
                    dyx::LV2EditorBlockMessages::Kind::kSet);
            Require(dyx::ClassifyEditorBlock(block.width, block.height, block.scale, mConfigOfBlocks) !=
                    dyx::EditorBlockKind::kForeign);
        }
    }

private:
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = *static_cast<std::vector<std::string>*>(handle);
        for (std::size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return static_cast<LV2_URID>(i + 1);
        uris.emplace_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }

    std::vector<std::string> mURIs;
    LV2_URID_Map mMap{&mURIs, Map};
    LV2_Feature mMapFeature;
    const LV2_Feature* mFeatures[2] = {&mMapFeature, nullptr};
    std::unique_ptr<dyx::LV2Instance> mInstance;
    dyx::LV2EditorBlockMessages mMessages;
    dyx::Config mConfigOfBlocks = DYX().GetConfig();
    LV2_Atom_Forge mForge{};
    std::vector<std::uint64_t> mControl = std::vector<std::uint64_t>(128);
    std::vector<std::uint64_t> mNotify = std::vector<std::uint64_t>(64);
};
#endif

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
    const bool usable =
        channels >= 1 && channels <= 2 && rate >= DYX::kMinSampleRate && rate <= DYX::kMaxSampleRate;
    Require(usable == (result == dyx::kAAXSuccess));
    if (!usable)
        return 0;
    Require(host.Plugin().GetBlockLength() >= 1 &&
            host.Plugin().GetBlockLength() <= dyx::IPlugProcessor::kMaxBlockLength);
    RequireConsistent(host);

    Block block;
    IgnoringControls controls;
#ifdef DYX_FUZZ_HAVE_LV2
    std::unique_ptr<LV2AtomPorts> atomPorts;
#endif
    bool masterBypass = false;
    int threadsLeft = 2; // threads are slow to start; a few per input suffice
    while (in.remaining_bytes() > 0)
    {
        switch (in.ConsumeIntegralInRange(0, 12))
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
            const std::vector<std::uint8_t> bytes =
                in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange(0, 200));
            Require(host.SetChunk(bytes) == dyx::kAAXSuccess);
            RequireConsistent(host);
            RequirePanelShapedView(host);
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
        case 10:
            RequireReactivationLikeNew(in, host, channels, rate, announced, block, masterBypass);
            break;
        case 11:
        {
            // A stored chunk whose editor block is any record at all.
            std::vector<std::uint8_t> chunk;
            Require(host.GetChunk(chunk) == dyx::kAAXSuccess);
            const dyx::IEditorDelegate::EditorState record = PickEditorBlock(in);
            std::memcpy(chunk.data(), &record.width, 4);
            std::memcpy(chunk.data() + 4, &record.height, 4);
            std::memcpy(chunk.data() + 8, &record.scale, 4);
            Require(host.SetChunk(chunk) == dyx::kAAXSuccess);
            RequirePanelShapedView(host);
            break;
        }
        case 12:
#ifdef DYX_FUZZ_HAVE_LV2
            if (!atomPorts)
                atomPorts = std::make_unique<LV2AtomPorts>();
            atomPorts->Step(in);
#endif
            break;
        }
    }
    host.Plugin().AttachEditorControls(nullptr);
    return 0;
}
