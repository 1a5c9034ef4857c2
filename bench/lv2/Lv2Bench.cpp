// dyx_lv2_bench: times one audio plug-in the way a Linux host runs it, so that DYX and the
// compressors engineers use today are measured with the same signal, block size and clock.
//
//   dyx_lv2_bench [options] URI [SYMBOL=VALUE ...]
//
// URI is any LV2 plug-in that lilv finds, or "inprocess:dyx", DYX driven directly through its
// host-facing block entry (32-bit buffers, side-chain at host input 2, parameters by name in their
// own units), for when no DYX bundle is installed. Every audio input gets its own signal: a tone
// plus noise, gated between loud and quiet every 250 ms so that the compressor attacks and
// releases. Only the run() calls are timed, each on its own; runs the scheduler interrupted are left
// out (see MeanWithoutPreemptedRuns). Prints "URI ns_per_frame", the median over the repeats of
// each pass's mean cost per frame, one pass being the whole signal once.

#include "BenchPlugin.h"

#include "plugin/DYX.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace dyx::bench
{
namespace
{

struct Options
{
    double sampleRate = 48000.;
    int block = 512;
    double seconds = 4.;
    int warmupPasses = 1;
    int repeats = 5;
    std::string uri;
    std::vector<ControlSetting> controls;
};

[[noreturn]] void Usage(const char* message)
{
    std::fprintf(stderr,
                 "dyx_lv2_bench: %s\n"
                 "usage: dyx_lv2_bench [--rate HZ] [--block N] [--seconds S] [--warmup N] [--repeats N] "
                 "URI [SYMBOL=VALUE ...]\n",
                 message);
    std::exit(2);
}

double NumberArgument(const char* text, const char* what)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value))
        Usage(what);
    return value;
}

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--rate" && hasValue)
            o.sampleRate = NumberArgument(argv[++i], "--rate needs a number");
        else if (a == "--block" && hasValue)
            o.block = static_cast<int>(NumberArgument(argv[++i], "--block needs a number"));
        else if (a == "--seconds" && hasValue)
            o.seconds = NumberArgument(argv[++i], "--seconds needs a number");
        else if (a == "--warmup" && hasValue)
            o.warmupPasses = static_cast<int>(NumberArgument(argv[++i], "--warmup needs a number"));
        else if (a == "--repeats" && hasValue)
            o.repeats = static_cast<int>(NumberArgument(argv[++i], "--repeats needs a number"));
        else if (a.rfind("--", 0) == 0)
            Usage(("unknown option " + a).c_str());
        else if (o.uri.empty())
            o.uri = a;
        else
        {
            const std::size_t eq = a.find('=');
            if (eq == std::string::npos || eq == 0)
                Usage(("controls are SYMBOL=VALUE, not " + a).c_str());
            o.controls.push_back(
                {a.substr(0, eq),
                 static_cast<float>(NumberArgument(a.c_str() + eq + 1, "a control value must be a number"))});
        }
    }
    if (o.uri.empty())
        Usage("no plug-in URI");
    if (o.block < 1 || o.block > 65536 || o.sampleRate < 8000. || o.seconds <= 0. || o.repeats < 1 ||
        o.warmupPasses < 0)
        Usage("an option is out of range");
    return o;
}

// Input `channel`'s signal: its own tone and noise, loud (about -6 dBFS) for 250 ms, then quiet
// (about -40 dBFS) for 250 ms.
std::vector<float> GatedToneAndNoise(int channel, int frames, double sampleRate)
{
    std::vector<float> x(static_cast<std::size_t>(frames));
    test::LcgNoise lcg(0x9E3779B9u * static_cast<std::uint32_t>(channel + 1));
    const double frequency = 110. * (channel + 2);
    const int gate = static_cast<int>(sampleRate * 0.25);
    for (int i = 0; i < frames; ++i)
    {
        const double noise = lcg.Next();
        const double level = (i / gate) % 2 == 0 ? 0.5 : 0.01;
        const double tone = std::sin(2. * M_PI * frequency * i / sampleRate);
        x[static_cast<std::size_t>(i)] = static_cast<float>(level * (0.7 * tone + 0.3 * noise));
    }
    return x;
}

// DYX through its block entry, as a plug-in binding drives it: parameters set between blocks,
// then one call per block with the host's 32-bit buffers.
class InProcessDyx final : public BenchPlugin
{
public:
    InProcessDyx(double sampleRate, const std::vector<ControlSetting>& controls)
    {
        mPlugin.SetSampleRate(sampleRate);
        mPlugin.ResetProcessing();
        for (const ControlSetting& c : controls)
            Set(c.symbol, c.value);
    }

    int AudioInputs() const override { return mPlugin.CachedSidechain() == 1 ? 3 : 2; }
    int AudioOutputs() const override { return 2; }

    void Run(const float* const* inputs, float* const* outputs, int frames) override
    {
        const bool sidechain = AudioInputs() == 3;
        mPlugin.ProcessBuffers({.inputs = inputs,
                                .nInputs = AudioInputs(),
                                .outputs = outputs,
                                .nOutputs = 2,
                                .frames = frames,
                                .inputChannels = 2,
                                .outputChannels = 2,
                                .sidechainIndex = sidechain ? 2 : 0});
    }

private:
    void Set(const std::string& name, double value)
    {
        for (int i = 0; i < mPlugin.NParams(); ++i)
        {
            if (mPlugin.GetParam(i) && name == mPlugin.GetParam(i)->GetName())
            {
                mPlugin.ChangeParam(i, ParamValue::Real(value), ParamSource::kHost);
                return;
            }
        }
        throw std::runtime_error("DYX has no parameter named " + name);
    }

    DYX mPlugin;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// On a shared machine a run() that the scheduler interrupted takes many times its own cost. Runs
// beyond four times the median are taken as interrupted and left out; the others are averaged, so
// that blocks that legitimately cost more (loud passages) still count.
double MeanWithoutPreemptedRuns(const std::vector<double>& runNs)
{
    const double limit = 4. * Median(runNs);
    double sum = 0.;
    int count = 0;
    for (double t : runNs)
    {
        if (t <= limit)
        {
            sum += t;
            ++count;
        }
    }
    return sum / count;
}

int Main(int argc, char** argv)
{
    const Options o = ParseOptions(argc, argv);
    BenchHost host;
    std::unique_ptr<BenchPlugin> plugin;
    if (o.uri == "inprocess:dyx")
        plugin = std::make_unique<InProcessDyx>(o.sampleRate, o.controls);
    else
        plugin = host.Instantiate(o.uri, o.sampleRate, o.block, o.controls);

    const int frames = std::max(o.block, static_cast<int>(o.seconds * o.sampleRate) / o.block * o.block);
    std::vector<std::vector<float>> in;
    for (int c = 0; c < plugin->AudioInputs(); ++c)
        in.push_back(GatedToneAndNoise(c, frames, o.sampleRate));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(plugin->AudioOutputs()),
                                        std::vector<float>(static_cast<std::size_t>(o.block)));
    std::vector<const float*> inPointers(in.size());
    std::vector<float*> outPointers(out.size());
    for (std::size_t c = 0; c < out.size(); ++c)
        outPointers[c] = out[c].data();

    plugin->Activate();
    std::vector<double> nsPerFrame;
    std::vector<double> runNs(static_cast<std::size_t>(frames / o.block));
    for (int pass = 0; pass < o.warmupPasses + o.repeats; ++pass)
    {
        for (int b = 0; b * o.block < frames; ++b)
        {
            for (std::size_t c = 0; c < in.size(); ++c)
                inPointers[c] = in[c].data() + b * o.block;
            plugin->Connect(inPointers.data(), outPointers.data());
            const auto t0 = std::chrono::steady_clock::now();
            plugin->Run(inPointers.data(), outPointers.data(), o.block);
            const auto t1 = std::chrono::steady_clock::now();
            runNs[static_cast<std::size_t>(b)] = static_cast<double>((t1 - t0).count());
        }
        if (pass >= o.warmupPasses)
            nsPerFrame.push_back(MeanWithoutPreemptedRuns(runNs) / o.block);
    }
    plugin->Deactivate();

    // Guards against a plug-in that produced nothing usable (or was not given its signal).
    for (const auto& channel : out)
        for (float s : channel)
            if (!std::isfinite(s))
                throw std::runtime_error("the plug-in wrote a non-finite sample");

    std::printf("%s %.2f\n", o.uri.c_str(), Median(nsPerFrame));
    return 0;
}

} // namespace
} // namespace dyx::bench

int main(int argc, char** argv)
{
    try
    {
        return dyx::bench::Main(argc, argv);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "dyx_lv2_bench: %s\n", e.what());
        return 1;
    }
}
