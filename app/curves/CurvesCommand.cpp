/*
 * Defines the `curves` subcommand, from its options to the finished pictures. AddCurvesCommand
 * only registers the options and a callback; when that runs, DrawCurves has ReadSettings configure
 * one plug-in instance and freeze it into a state chunk with a text summary. The measurements
 * build their own instances from that chunk, so they never see the options themselves. The
 * pictures are written to temporary paths and move into place in one last step, once all three are
 * done.
 */
#include "app/curves/CurvesCommand.h"

#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/curves/ChainProbe.h"
#include "app/curves/CurveMeasurements.h"
#include "app/curves/CurvePictures.h"
#include "app/plots/PlotDrawing.h"
#include "app/render/PluginHost.h"
#include "app/render/RenderJob.h"
#include "framework/IPlugInstance.h"
#include "plugin/DYXConfig.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>

namespace dyx
{

namespace
{

namespace fs = std::filesystem;

struct CurvesOptions
{
    std::string folder;
    std::string preset;
    std::string state;
    std::vector<std::string> sets;
    bool quiet = false;
};

// "Input 24 dB, Output 0 dB, ..., Interstage off": every declared parameter as the editor's
// bubble shows it; switches by name.
std::string SettingsSummary(const IPlugInstance& plugin)
{
    std::string summary;
    for (int index = 0; index < plugin.NParams(); ++index)
    {
        const IParam& param = *plugin.GetParam(index);
        if (index == kMeter || param.GetName()[0] == '\0')
            continue;
        std::string text;
        // A non-zero kBypass value means on; ChainProbe sets it to 1, so the curves run even when
        // this says off.
        if (index == kBypass)
            text = param.GetValue() != 0. ? "Power on" : "Power off (drawn as if on)";
        else if (index == kInterstage || index == kOversampling || index == kSidechain)
            text = std::string(param.GetName()) + (param.GetValue() != 0. ? " on" : " off");
        else
        {
            param.FormatDisplayWithLabel(text);
            text = std::string(param.GetName()) + " " + text;
        }
        summary += (summary.empty() ? "" : ", ") + text;
    }
    return summary;
}

CurveSettings ReadSettings(const CurvesOptions& options, Console& console)
{
    RenderRequest request;
    request.preset = options.preset;
    request.state = options.state;
    request.sets = options.sets;
    // This instance only collects the settings and is gone when the function returns; its channel
    // count and sample rate match the probes'.
    PluginHost host(2, ChainProbe::kSampleRate);
    ConfigurePlugin(host, request, console);
    CurveSettings settings;
    // Taken after ConfigurePlugin, so that it holds the preset, the state file and the --set
    // values; the probes are not given them again.
    settings.chunk = host.GetChunk();
    settings.summary = SettingsSummary(host.Plugin());
    return settings;
}

void DrawCurves(const CurvesOptions& options)
{
    Console console(std::cout, std::cerr, options.quiet, false);
    // Comes before the folder is created, so an exception over the settings leaves no new folder
    // behind.
    const CurveSettings settings = ReadSettings(options, console);

    CreateOutputFolder(options.folder, "DIR");
    const fs::path folder(options.folder);
    const std::string transferPath = (folder / "transfer.png").string();
    const std::string sidechainPath = (folder / "sidechain.png").string();
    const std::string burstPath = (folder / "burst.png").string();
    // The command owns its three files, as the demo owns its four: they are replaced together.
    OutputFile transfer(transferPath, "transfer.png", true);
    OutputFile sidechain(sidechainPath, "sidechain.png", true);
    OutputFile burst(burstPath, "burst.png", true);

    // Named so that it lives until the function returns, past the last picture; an unnamed
    // temporary would be gone before the first.
    const PlotFonts fonts;
    // The picture is written at the temporary path, while the final path is passed for messages,
    // so that an error names the file the user knows.
    WriteTransferPicture(MeasureStaticCurves(settings), settings, transfer.TempPath(), transferPath);
    WriteSidechainPicture(MeasureSidechainResponse(settings), settings, sidechain.TempPath(), sidechainPath);
    WriteBurstPicture(MeasureBurst(settings), settings, burst.TempPath(), burstPath);
    // An exception from any picture skips this line, so nothing moves into place unless all three
    // were written.
    CommitOutputs({&transfer, &sidechain, &burst});
    console.Info("wrote " + transferPath + ", " + sidechainPath + " and " + burstPath);
}

} // namespace

void AddCurvesCommand(CLI::App& app)
{
    // CLI11 keeps references to these fields and fills them while parsing, after this function has
    // returned; the callback's copy of the pointer keeps them alive until then.
    auto options = std::make_shared<CurvesOptions>();
    CLI::App* command =
        app.add_subcommand("curves", "Draw DYX's static curve, side-chain response and attack and release");
    command->footer(
        "Writes three PNG pictures into DIR (created if missing; the three files are replaced), each\n"
        "measured by playing test tones through the plug-in itself, loaded as `dyx render` loads it:\n"
        "  transfer.png   output level and gain reduction against the level of a steady 1 kHz tone,\n"
        "                 at the settings' ratio and, thin and grey, at the other three\n"
        "  sidechain.png  how strongly the detector reacts to a tone at each frequency, against a\n"
        "                 1 kHz tone: the high-pass filter, Mid Freq/Mid Gain, High Frequency and\n"
        "                 Interstage, beside the same with those at their defaults; while\n"
        "                 Interstage is on, also the Interstage curve (the level the detector\n"
        "                 hears a 1 kHz tone at, against the tone's level)\n"
        "  burst.png      the gain reduction of every sample as a -6 dBFS tone starts and stops\n"
        "The settings are applied as for `dyx render`: --preset, then --state, then every --set in\n"
        "order. The curves show DYX switched on, also when the settings switch Power off.\n"
        "\n"
        "Example: dyx curves pictures --preset \"Bass Control\" --set Ratio=8:1");
    command->add_option("DIR", options->folder, "Folder to write the pictures into")->required();
    command->add_option("--preset", options->preset, "Start from a factory preset (name or unique start)")
        ->type_name("NAME");
    command->add_option("--state", options->state, "Restore this preset file after the preset")
        ->type_name("FILE");
    // Each --set takes exactly one value; otherwise the list would also swallow a DIR that follows
    // it, as in `--set Ratio=8:1 pictures`.
    command->add_option("--set", options->sets, "Set a parameter: NAME=VALUE (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    command->add_flag("-q,--quiet", options->quiet, "No summary line");
    command->callback([options] { DrawCurves(*options); });
}

} // namespace dyx
