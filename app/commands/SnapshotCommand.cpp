/*
 * Opens the editor without a window in a simulated host, brings it to the state the options ask
 * for and writes its image as a PNG. AddSnapshotCommand() binds the options to a shared
 * SnapshotOptions, and its callback hands them to TakeSnapshot() once parsing is done. There the
 * order matters: options are checked first, then the plug-in is prepared, the view opened, the
 * meter and highlights set, and one idle tick run before the picture is taken.
 */
#include "app/commands/SnapshotCommand.h"

#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/console/TextTable.h"
#include "app/editor/EditorOpening.h"
#include "app/render/ParameterAssignment.h"
#include "app/render/PluginHost.h"
#include "bindings/aax/DYXEditorView.h"
#include "plugin/DYXConfig.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>

namespace dyx
{

namespace
{

struct SnapshotOptions
{
    std::string output;
    std::string state;
    std::vector<std::string> sets;
    std::vector<std::string> highlights;
    // Stays 0 when the option is absent; the range check is then skipped and PrepareForEditor()
    // receives the 0 as it is.
    double drawScale = 0.;
    bool drawScaleGiven = false;
    double screenScale = 1.;
    double meter = 0.;
    bool meterGiven = false;
    bool force = false;
    bool quiet = false;
};

// The highest colour code a host uses for a highlight (0 red, 1 blue, 2 green, 3 yellow).
constexpr int kHighestHighlightColour = 3;

struct Highlight
{
    std::string id; // the host's identifier of the parameter
    int colour = 0;
};

// A float as its shortest text ("0.8", not the double nearest to it).
std::string FloatText(float value)
{
    // The shortest text of a float is far below 32 characters (-1.1754944e-38 takes 14), so the
    // conversion cannot run out of room. to_chars writes no terminating null, hence the string is
    // cut at result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

Highlight ParseHighlight(const std::string& text, const IEditorDelegate& parameters)
{
    // Splits at the first equals sign: Input=0 gives the name Input and the code 0.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError("--highlight " + text + ": expected NAME=CODE, for example --highlight Input=0");
    const std::string name = text.substr(0, equals);
    const std::string code = text.substr(equals + 1);
    const int index = FindParameter(name, parameters);
    if (index < 0)
        throw UsageError(
            "--highlight " + text + ": no parameter \"" + name +
            "\"; valid names (or their indices from dyx params): " + ParameterNameList(parameters));
    Highlight highlight;
    const auto result = std::from_chars(code.data(), code.data() + code.size(), highlight.colour);
    // The whole code must be one integer from 0 to 3. With 2x the parse stops at the x, short of
    // the end; 4 and -1 parse but fall outside the range; an empty code or +1 does not parse at
    // all.
    if (code.empty() || result.ec != std::errc() || result.ptr != code.data() + code.size() ||
        highlight.colour < 0 || highlight.colour > kHighestHighlightColour)
        throw UsageError("--highlight " + text +
                         ": CODE is the host's colour, 0 red, 1 blue, 2 green or 3 yellow");
    // The simulator's highlight call takes the host's identifier, not the plug-in's index.
    highlight.id = AAXParameterID(index);
    return highlight;
}

void TakeSnapshot(const SnapshotOptions& options)
{
    Console console(std::cout, std::cerr, options.quiet, false);
    if (options.drawScaleGiven)
        CheckScale(options.drawScale, kDrawScaleRange, "--draw-scale");
    CheckScale(options.screenScale, kScreenScaleRange, "--screen-scale");
    if (options.meterGiven && !std::isfinite(options.meter))
        throw UsageError("--meter " + ShortestNumber(options.meter) + ": give a finite reading");
    // Runs before the OutputFile is constructed, so a clash between the preset and OUT ends the
    // command before output handling begins.
    RefuseClashingPaths({{"--state", options.state}}, {{"OUT", options.output}});
    OutputFile output(options.output, "OUT", options.force);

    // No window: the editor draws into its image at the screen scale asked for.
    InstallDYXEditor(options.screenScale);
    PluginHost host(2, 44100.);
    std::vector<Highlight> highlights;
    // Names are looked up in the plug-in itself, so parsing has to wait for the host. It still
    // comes before the state is restored and the view opened, so a bad NAME=CODE ends early as a
    // usage error.
    for (const std::string& text : options.highlights)
        highlights.push_back(ParseHighlight(text, host.Plugin()));
    PrepareForEditor(host, options.state, options.sets, options.drawScale, console);

    HostSimulator& simulator = host.Host();
    const int opened = simulator.OpenView(0);
    // The cast gives null when there is no view or it is of another type; either way the command
    // fails here.
    auto* view = dynamic_cast<DYXEditorView*>(simulator.View());
    if (opened != 0 || !view)
        throw Failure("the editor did not open (result " + std::to_string(opened) + ")");
    if (options.meterGiven)
    {
        // Copied by value, so the meter source does not refer back to options. It must be in place
        // before the idle tick, which carries the reading to the needle.
        const double reading = options.meter;
        view->Delegate().SetMeterSource([reading] { return reading; });
    }
    for (const Highlight& highlight : highlights)
    {
        const int result = simulator.HighlightParameter(highlight.id, true, highlight.colour);
        if (result != 0)
            throw Failure("the editor refused the highlight of parameter " + highlight.id + " (result " +
                          std::to_string(result) + ")");
    }
    // One display tick: the screen scale is taken, the meter reading and highlights reach the controls.
    simulator.IdleView();

    // The picture goes to the temporary path; a failure here or earlier throws past Commit().
    if (!view->WritePng(output.TempPath()))
        throw Failure("OUT " + options.output + ": write error");
    // Size and scale are read while the view is open, as the pointer is not used after
    // CloseView().
    const int width = view->ImageWidth();
    const int height = view->ImageHeight();
    const float drawScale = view->Graphics().GetDrawScale();
    simulator.CloseView();
    output.Commit();
    console.Info("wrote " + options.output + ": " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels (draw scale " + FloatText(drawScale) + ", screen scale " +
                 ShortestNumber(options.screenScale) + ")");
}

// The window's size in pixels for the panel at these scales, as the editor computes it.
std::string WindowSizeText(double screenScale, double drawScale)
{
    // Truncates twice, first after the draw scale and then after the screen scale. A side of 101
    // at 1.5 and 1.5 gives 151 and then 226, where a single truncation of the full product would
    // give 227.
    const auto side = [&](int logical)
    { return std::to_string(static_cast<int>(screenScale * static_cast<int>(logical * drawScale))); };
    return side(kDYXConfig.plugWidth) + " x " + side(kDYXConfig.plugHeight);
}

} // namespace

void AddSnapshotCommand(CLI::App& app)
{
    auto options = std::make_shared<SnapshotOptions>();
    CLI::App* command =
        app.add_subcommand("snapshot", "Write a picture of the editor as its window shows it");
    command->footer(
        "The editor is opened as a host opens it: --state is restored first, then every --set in order;\n"
        "--draw-scale, when given, wins over the scale the state remembers. One display tick follows, so\n"
        "that the screen scale is taken and --meter reaches the needle. OUT is a PNG of exactly the\n"
        "window's size in pixels: trunc(screen scale x trunc(" +
        std::to_string(kDYXConfig.plugWidth) + " x draw scale)) wide, and likewise\n" +
        std::to_string(kDYXConfig.plugHeight) + " high (" + WindowSizeText(1., 1.) + " at both scales 1; " +
        WindowSizeText(1.5, 2.) +
        " at screen scale 1.5 and draw scale 2).\n"
        "No display is needed.\n"
        "\n"
        "Example: dyx snapshot panel.png --set Input=24 --meter 0.5 --highlight Ratio=2");
    command->add_option("OUT", options->output, "PNG file to write")->required();
    command->add_option("--state", options->state, "Restore this preset file first")->type_name("FILE");
    // Without allow_extra_args(false) a repeatable option would also take the words after its
    // value, so in --set Input=24 panel.png the file name would be read as a second assignment.
    command->add_option("--set", options->sets, "Set a parameter: NAME=VALUE (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    CLI::Option* drawScale = command
                                 ->add_option("--draw-scale", options->drawScale,
                                              "The editor's draw scale, " + RangeText(kDrawScaleRange))
                                 ->type_name("S")
                                 ->check(NumberTextProblem);
    command
        ->add_option("--screen-scale", options->screenScale,
                     "The display's scale (dots per inch / 96), " + RangeText(kScreenScaleRange))
        ->type_name("S")
        ->check(NumberTextProblem)
        ->default_str("1");
    CLI::Option* meter =
        command->add_option("--meter", options->meter, "The meter reading the needle shows (clamped to 0..1)")
            ->type_name("READING")
            ->check(NumberTextProblem);
    command
        ->add_option("--highlight", options->highlights,
                     "Highlight a parameter's controls as a host does: NAME=CODE, CODE 0 red, 1 blue, "
                     "2 green, 3 yellow (repeatable)")
        ->type_name("NAME=CODE")
        ->allow_extra_args(false);
    command->add_flag("--force", options->force, "Replace an existing OUT");
    command->add_flag("-q,--quiet", options->quiet, "No summary line");
    command->callback(
        [options, drawScale, meter]
        {
            // Whether an option was given is known only after parsing, so the counts are read
            // here. They tell an explicit --meter 0 from no --meter, which leaves the same value
            // in the field.
            options->drawScaleGiven = drawScale->count() > 0;
            options->meterGiven = meter->count() > 0;
            TakeSnapshot(*options);
        });
}

} // namespace dyx
