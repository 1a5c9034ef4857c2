/*
 * A render request is carried from its checks to finished files in two stages.
 * RenderToTemporaryFiles validates the request, claims the outputs, sets up the plug-in, runs all
 * the audio through a BlockLoop and closes the results under temporary names. RenderFile then
 * moves them into place together, while other callers can take the finished files and commit them
 * in their own way. An exception in the first stage leaves before any output is handed on for
 * committing.
 */
#include "app/render/RenderJob.h"

#include "app/audio/AudioReader.h"
#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/plots/LevelPlot.h"
#include "app/plots/LevelTrack.h"
#include "app/presets/PresetChunk.h"
#include "app/presets/PresetLookup.h"
#include "app/render/BlockLoop.h"
#include "app/render/MeterLog.h"
#include "app/render/ParameterAssignment.h"
#include "app/render/PluginHost.h"
#include "app/render/PluginSetup.h"
#include "app/render/SidechainSource.h"
#include "plugin/DYXConfig.h"
#include "plugin/DYXPresets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace dyx
{

namespace
{

// The name is passed separately because messages may show another name than the path that was
// opened. The channel limit also upholds BlockLoop::Run, which has room for two channel pointers.
void CheckInput(const AudioReader& reader, const std::string& name)
{
    if (reader.Channels() > 2)
        throw Failure("IN " + name + ": " + std::to_string(reader.Channels()) +
                      " channels; DYX takes mono or stereo");
    if (reader.SampleRate() < kMinSampleRate)
        throw Failure("IN " + name + ": sample rate " + std::to_string(reader.SampleRate()) +
                      " Hz is below " + std::to_string(kMinSampleRate) +
                      " Hz; the plug-in's 10 kHz side-chain filter needs a higher rate");
    if (reader.SampleRate() > kMaxSampleRate)
        throw Failure("IN " + name + ": sample rate " + std::to_string(reader.SampleRate()) +
                      " Hz is above " + std::to_string(kMaxSampleRate) +
                      " Hz, the highest the tool renders at");
}

std::string PlotTitle(const RenderRequest& request)
{
    namespace fs = std::filesystem;
    // The input's display name is used when there is one, else its path; the title keeps only the
    // file name of each side.
    const std::string& input = request.inputName.empty() ? request.input : request.inputName;
    return "DYX: " + fs::path(input).filename().string() + " \xE2\x86\x92 " +
           fs::path(request.output).filename().string();
}

} // namespace

// Each step works on what the one before left behind. ApplyAssignments reads the plug-in's current
// state, writes the named values into it and hands it back, so a --set wins over both kinds of
// preset.
void ConfigurePlugin(PluginHost& host, const RenderRequest& request, Console& console)
{
    // The documented order: the factory preset, then the preset file, then every --set.
    if (!request.preset.empty())
        host.SetChunk(FactoryPresetChunk(FindFactoryPreset(request.preset)));
    if (!request.state.empty())
        RestorePreset(host, request.state, console);
    ApplyAssignments(host, request.sets, console);
}

void RefuseTwoUsesOfStandardInput(const RenderRequest& request)
{
    if (request.input == "-" && request.sidechain == "-")
        throw UsageError("IN - and --sidechain - both read standard input, which holds one file; "
                         "give one of them as a file name");
}

namespace
{

// Refusals that need no file opened: they show before any work.
void RefuseBadRequest(const RenderRequest& request)
{
    if (request.blockSize < 1 || request.blockSize > kMaxBlockSize)
        throw UsageError("--block: " + std::to_string(request.blockSize) + " is outside 1.." +
                         std::to_string(kMaxBlockSize));
    RefuseTwoUsesOfStandardInput(request);
    // A caller that sets pathsChecked takes over the duty of comparing the paths; nothing further
    // on repeats it.
    if (!request.pathsChecked)
        RefuseClashingPaths(
            {{"IN", request.input}, {"--sidechain", request.sidechain}, {"--state", request.state}},
            {{"OUT", request.output},
             {"--save-state", request.saveState},
             {"--meter", request.meter},
             {"--plot", request.plot}});
    // A misspelt preset is a usage error before any file is touched.
    if (!request.preset.empty())
        FindFactoryPreset(request.preset);
}

// The outputs a request asks for, claimed under their temporary names; absent ones stay empty.
struct ClaimedOutputs
{
    std::unique_ptr<OutputFile> audio, state, meter, plot;

    // If a later claim throws, the members already built are destroyed with it, so earlier claims
    // do not outlive a failed constructor.
    explicit ClaimedOutputs(const RenderRequest& request)
        : audio(std::make_unique<OutputFile>(request.output, "OUT", request.force))
    {
        if (!request.saveState.empty())
            state = std::make_unique<OutputFile>(request.saveState, "--save-state", request.force);
        if (!request.meter.empty())
            meter = std::make_unique<OutputFile>(request.meter, "--meter", request.force);
        if (!request.plot.empty())
            plot = std::make_unique<OutputFile>(request.plot, "--plot", request.force);
    }

    // Ownership moves to the returned list and the members become null, so nothing may use them
    // after this call. Absent outputs are skipped: a request with only a plot besides the audio
    // gives two entries, audio first.
    std::vector<std::unique_ptr<OutputFile>> Release()
    {
        std::vector<std::unique_ptr<OutputFile>> all;
        for (auto* file : {&audio, &state, &meter, &plot})
            if (*file)
                all.push_back(std::move(*file));
        return all;
    }
};

// The side-chain file, if one is given, with a warning whenever the Sidechain switch and the
// presence of a file disagree.
std::unique_ptr<SidechainSource> OpenSidechain(const RenderRequest& request, PluginHost& host, int rate,
                                               const std::string& inputName, Console& console)
{
    std::unique_ptr<SidechainSource> sidechain;
    // This reads the parameter's present value, so it must run after ConfigurePlugin; earlier, a
    // preset or --set that changes the switch would be missed and the warnings could be wrong.
    const bool listensToSidechain = host.Plugin().GetParam(kSidechain)->GetValue() != 0.;
    if (!request.sidechain.empty())
    {
        sidechain = std::make_unique<SidechainSource>(request.sidechain, rate, inputName);
        if (!listensToSidechain)
            console.Warning("--sidechain " + request.sidechain +
                            ": the Sidechain parameter is 0, so the detector listens to IN, not to this file "
                            "(add --set Sidechain=1)");
    }
    else if (listensToSidechain)
        console.Warning("Sidechain is 1 but no --sidechain file is given: the detector hears silence and "
                        "nothing is compressed");
    return sidechain;
}

// Feeds the whole input through the loop, then the silence a host plays until the delayed end has
// come out; returns the input frames read.
std::int64_t RunAllBlocks(AudioReader& reader, BlockLoop& loop, const RenderRequest& request,
                          Console& console)
{
    std::vector<std::vector<float>> inputs;
    std::int64_t inputFrames = 0;
    // An empty input would otherwise give a progress total of zero.
    const std::int64_t expected = std::max<std::int64_t>(reader.Frames(), 1);
    // A read of zero frames ends the loop. The same buffers serve every block, so their content
    // lasts only until the next read.
    while (const int frames = reader.Read(inputs, request.blockSize))
    {
        loop.Run(&inputs, frames);
        inputFrames += frames;
        console.Progress(inputFrames, expected);
    }
    if (!loop.FirstBlockDone())
        loop.Run(nullptr, 0); // an empty input: the latency is still reported, nothing is written
    // The tail makes up for the frames dropped at the start. With 1000 input frames, a latency of
    // 700 and blocks of 512, the input runs as 512 and 488 and the tail as 512 and 188: 1700
    // frames processed, 700 dropped, 1000 written. A raw render drops nothing and needs no tail,
    // so it writes 1000 as well.
    if (!request.raw)
        for (std::int64_t tail = loop.Latency(); tail > 0;)
        {
            const int frames = static_cast<int>(std::min<std::int64_t>(tail, request.blockSize));
            loop.Run(nullptr, frames);
            tail -= frames;
        }
    console.FinishProgress();
    return inputFrames;
}

RenderResult ResultOf(const BlockLoop& loop, const AudioWriter& writer, const RenderRequest& request,
                      int channels, int rate, SampleFormat format, std::int64_t inputFrames, double seconds)
{
    RenderResult result;
    result.channels = channels;
    result.sampleRate = rate;
    // The length is what the writer took, after any dropped frames, while the speed below is based
    // on the input frames read.
    result.frames = writer.FramesWritten();
    result.latency = loop.Latency();
    result.compensated = !request.raw;
    result.peakGainReductionDb = loop.Stats().Peak();
    result.averageGainReductionDb = loop.Stats().Average();
    // One second of input rendered in 0.02 s gives 50. A measured time of zero gives 0 instead of
    // a division by zero.
    result.speed = seconds > 0. ? (static_cast<double>(inputFrames) / rate) / seconds : 0.;
    result.clippedSamples = writer.ClippedSamples();
    result.format = format;
    return result;
}

} // namespace

FinishedRender RenderToTemporaryFiles(const RenderRequest& request, Console& console)
{
    // The cheap refusals come first, before the clock starts and before the input is opened.
    RefuseBadRequest(request);
    const auto started = std::chrono::steady_clock::now();
    // This name is for messages; the file itself is opened by request.input. It is a reference
    // into the request, not a copy.
    const std::string& inputName = request.inputName.empty() ? request.input : request.inputName;
    AudioReader reader(request.input, "IN");
    CheckInput(reader, inputName);
    const int channels = reader.Channels();
    const int rate = reader.SampleRate();
    // Without a requested format, the output takes the input's own.
    const SampleFormat format = request.format.value_or(reader.NativeFormat());

    // Outputs are claimed before any work, so that a refusal or an unwritable folder shows at once.
    ClaimedOutputs outputs(request);
    PluginHost host(channels, rate);
    ConfigurePlugin(host, request, console);
    const std::unique_ptr<SidechainSource> sidechain = OpenSidechain(request, host, rate, inputName, console);

    AudioWriter writer(outputs.audio->TempPath(), "OUT " + request.output, channels, rate, format,
                       reader.Frames());
    std::optional<MeterLog> meter;
    if (outputs.meter)
        meter.emplace(outputs.meter->TempPath(), "--meter " + request.meter, rate);
    std::optional<LevelTrack> track;
    if (outputs.plot)
        track.emplace(rate, channels);

    // The loop keeps references and bare pointers to these objects, so they are declared before it
    // and must stay where they are until the last block has run. A null pointer switches that part
    // off.
    BlockLoop loop(host, request.blockSize, request.raw, writer, sidechain.get(), meter ? &*meter : nullptr,
                   track ? &*track : nullptr, reader.Frames());
    const std::int64_t inputFrames = RunAllBlocks(reader, loop, request, console);
    const std::optional<std::int64_t> announced = reader.AnnouncedFrames();
    // An input that announces no length can't be found short. A short one is still rendered: the
    // user is alerted and the result records the announced length.
    const bool cutShort = announced && inputFrames < *announced;
    if (cutShort)
        console.Alert(ShortInputWarning(inputName, *announced, inputFrames));
    // The loop fixed the number of frames to drop after the first block, so a later change of
    // latency is not compensated in the output; the user is only told.
    if (host.Latency() != loop.Latency())
        console.Warning("the plug-in's latency changed from " + std::to_string(loop.Latency()) + " to " +
                        std::to_string(host.Latency()) + " samples during the render");

    // Closing comes before the files are handed on, so that a write error surfaces while they
    // still have their temporary names.
    writer.Close();
    if (meter)
        meter->Close();
    if (outputs.plot)
        WriteLevelPlot(*track, PlotTitle(request), outputs.plot->TempPath(), "--plot " + request.plot);
    // The state is fetched after the render and reflects the preset, the preset file and every
    // --set.
    if (outputs.state)
        WriteBytes(host.GetChunk(), *outputs.state, "--save-state");

    // This time stops before any commit; RenderFile replaces the resulting speed with one that
    // includes it.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    FinishedRender finished;
    finished.result = ResultOf(loop, writer, request, channels, rate, format, inputFrames, seconds);
    if (cutShort)
        finished.result.announcedFrames = *announced;
    if (finished.result.clippedSamples > 0)
        console.Warning("OUT " + request.output + ": " + std::to_string(finished.result.clippedSamples) +
                        " samples clipped at full scale in " + SampleFormatName(format) +
                        "; use --format float to keep them");
    // This is the last use of the claims, since Release empties them. From here the returned value
    // owns the files.
    finished.outputs = outputs.Release();
    return finished;
}

RenderResult RenderFile(const RenderRequest& request, Console& console,
                        const std::vector<OutputFile*>& commitWith)
{
    const auto started = std::chrono::steady_clock::now();
    FinishedRender finished = RenderToTemporaryFiles(request, console);
    // The caller's files go first and remain the caller's; the render's own are owned by finished,
    // which has to live until the commit is over.
    std::vector<OutputFile*> outputs = commitWith;
    for (const auto& file : finished.outputs)
        outputs.push_back(file.get());
    // All the files go in one call, so the caller's extra outputs are committed together with the
    // audio. A failure here throws and no result is returned.
    CommitOutputs(outputs);
    // The speed counts the whole job, the wait for the disk included.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RenderResult& result = finished.result;
    // Here the speed counts output frames, where ResultOf used input frames.
    result.speed = seconds > 0. ? (static_cast<double>(result.frames) / result.sampleRate) / seconds : 0.;
    return result;
}

std::string ShortInputWarning(const std::string& inputName, std::int64_t announced, std::int64_t read)
{
    return "IN " + inputName + ": " + std::to_string(read) + " of the " + std::to_string(announced) +
           " frames its header announces could be read (the file is cut short, or shrank while it was "
           "read); the output holds the " +
           std::to_string(read) + " frames read";
}

std::string SummaryLine(const RenderResult& result)
{
    // Adding zero turns -0.0 into +0.0, so that no reduction never reads "-0.0 dB".
    const double peak = result.peakGainReductionDb + 0.;
    const double average = result.averageGainReductionDb + 0.;
    char text[256];
    // For example, 96000 stereo frames at 48000 Hz begin the line with "2.00 s stereo at 48000
    // Hz". The sample rate must not be zero, as it divides the frame count. Text beyond the buffer
    // would be cut off, not written past its end.
    std::snprintf(
        text, sizeof text,
        "%.2f s %s at %d Hz, latency %d samples (%s), gain reduction peak %.1f dB, average %.1f dB, "
        "%.0fx real time",
        static_cast<double>(result.frames) / result.sampleRate, result.channels == 1 ? "mono" : "stereo",
        result.sampleRate, result.latency, result.compensated ? "compensated" : "raw", peak, average,
        result.speed);
    return text;
}

} // namespace dyx
