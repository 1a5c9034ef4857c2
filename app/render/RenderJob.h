#pragma once

#include "app/audio/AudioWriter.h"
#include "plugin/DYXConfig.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dyx
{

class Console;
class OutputFile;

// Everything `dyx render` is asked to do; empty paths mean "not asked for".
struct RenderRequest
{
    std::string input;     // "-": standard input
    std::string inputName; // how messages name the input, when not by `input` itself
    std::string output;    // "-": standard output
    std::string sidechain;
    std::string preset; // a factory preset's name or a unique start of it, applied first
    std::string state;
    std::string saveState;
    std::string meter;
    std::string plot;
    std::vector<std::string> sets; // NAME=VALUE, applied in order after the state
    int blockSize = 512;
    bool raw = false;
    std::optional<SampleFormat> format = SampleFormat::kFloat; // nothing: the input's own
    bool force = false;
    // A batch has checked every input against every output beforehand, all paths together.
    bool pathsChecked = false;
};

struct RenderResult
{
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0; // of the input, and of the output
    int latency = 0;
    bool compensated = true;
    double peakGainReductionDb = 0.;    // strongest reduction at a block's end (0 or negative)
    double averageGainReductionDb = 0.; // over the input's frames, each block weighing by its length
    double speed = 0.;                  // seconds of audio per second of work
    std::int64_t clippedSamples = 0;
    // What the input's header announced when fewer frames could be read (the file was cut short,
    // or shrank while it was read); -1 when every announced frame was read.
    std::int64_t announcedFrames = -1;
    SampleFormat format = SampleFormat::kFloat;
};

// The sample rates the plug-in is rendered at: the plug-in's own limits, which every binding
// enforces.
inline constexpr int kMinSampleRate = static_cast<int>(kDYXMinSampleRate);
inline constexpr int kMaxSampleRate = static_cast<int>(kDYXMaxSampleRate);
inline constexpr int kMaxBlockSize = 65536;
// A preset is 132 bytes; anything this large is some other kind of file.
inline constexpr std::size_t kMaxPresetBytes = 1 << 20;

class PluginHost;

// Sets the plug-in up as the request asks: the preset, then the --set values in order.
void ConfigurePlugin(PluginHost& host, const RenderRequest& request, Console& console);

// Refuses (usage error) a request that reads standard input twice: "-" as IN and as --sidechain.
void RefuseTwoUsesOfStandardInput(const RenderRequest& request);

// A render whose outputs are complete and read back under their temporary names, not yet in place.
struct FinishedRender
{
    RenderResult result;
    std::vector<std::unique_ptr<OutputFile>> outputs;
};

// Renders request.input through DYX, loaded as a host loads it, into temporary files for
// request.output and the other outputs asked for; putting them in place is the caller's
// (CommitOutputs), and destroying them removes them. Throws CommandError.
FinishedRender RenderToTemporaryFiles(const RenderRequest& request, Console& console);

// RenderToTemporaryFiles, then every output is moved into place only when everything succeeded,
// together with `commitWith` (finished files of the caller's that belong to the same result).
RenderResult RenderFile(const RenderRequest& request, Console& console,
                        const std::vector<OutputFile*>& commitWith = {});

// "IN cut.wav: 24989 of the 48000 frames its header announces could be read; ..."
std::string ShortInputWarning(const std::string& inputName, std::int64_t announced, std::int64_t read);

// "8.00 s stereo at 44100 Hz, latency 64 samples (compensated), gain reduction peak -9.5 dB,
// average -3.1 dB, 183x real time"
std::string SummaryLine(const RenderResult& result);

} // namespace dyx
