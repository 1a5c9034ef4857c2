/*
 * Defines the `render` subcommand: it binds the command line to a RenderRequest, runs the render
 * and prints its summary. CLI11 stores most values straight in the request, while the sample
 * format arrives as text and is converted in the callback. Validators turn away empty file and
 * preset names during parsing, so in the fields they guard an empty string can only come from an
 * option that was not given.
 */
#include "app/RenderCommand.h"

#include "app/CommandError.h"
#include "app/Console.h"
#include "app/RenderJob.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

namespace dyx
{

namespace
{

// Holds what the command line fills in. `format` stays text until the callback because its check
// compares names, and `quiet` is kept outside the request because it goes to the Console.
struct RenderOptions
{
    RenderRequest request;
    std::string format = "float";
    bool quiet = false;
};

// An empty name would otherwise read as "not asked for": `--sidechain "$UNSET"` must not
// silently render without a side-chain.
const CLI::Validator
    kFileName([](const std::string& text)
              { return text.empty() ? std::string("the file name is empty") : std::string(); },
              "", "file name");

// As with kFileName, the returned text is the error message and an empty string accepts the value.
const CLI::Validator
    kPresetName([](const std::string& text)
                { return text.empty() ? std::string("the preset name is empty") : std::string(); },
                "", "preset name");

} // namespace

void AddRenderCommand(CLI::App& app)
{
    // Shared with the callback, which runs after this function has returned. The options below are
    // bound by reference to members of this object, so it has to live until parsing and the
    // callback are done.
    auto options = std::make_shared<RenderOptions>();
    RenderRequest& r = options->request;
    CLI::App* command = app.add_subcommand("render", "Render an audio file through DYX as a host plays it");
    command->footer(
        "IN is any file libsndfile reads, mono or stereo, at 22050 to 768000 Hz. OUT is a WAV file, written\n"
        "under a temporary name and moved into place only when the render succeeded; IN is never\n"
        "overwritten, nor an existing OUT without --force. The same holds for every other output.\n"
        "A symbolic link is followed (its target is replaced, the link stays); a character device or\n"
        "FIFO such as /dev/null is written into once the output is complete, never replaced; a link\n"
        "to nothing, a block device or a socket is refused. OUT becomes RF64 when the audio does not\n"
        "fit in a WAV file's 4 GiB. An interruption (Ctrl-C, SIGTERM, SIGHUP ...) before the outputs\n"
        "are in place leaves every existing file as it was.\n"
        "\n"
        "Parameters: NAME is a name from `dyx params` (any letter case) or its index; VALUE a number in\n"
        "the parameter's unit or one of its display texts. --preset is applied first, then --state,\n"
        "then every --set in order. Out-of-range values are limited, with a warning.\n"
        "\n"
        "By default OUT lines up with IN sample for sample and has its length: the plug-in's latency\n"
        "(64 samples with Oversampling on) is compensated as a host does. --raw keeps it.\n"
        "\n"
        "Example: dyx render mix.wav squashed.wav --set Input=24 --set Ratio=4:1 --set "
        "\"Oversampling=Oversampling On\"");
    // CLI11 fills positional arguments in the order they were added, so IN has to be registered
    // before OUT.
    command->add_option("IN", r.input, "Input audio file")->required();
    command->add_option("OUT", r.output, "Output WAV file")->required();
    // One value per --set, so that IN and OUT may follow it.
    command->add_option("--set", r.sets, "Set a parameter: NAME=VALUE (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    // The check runs only when the option is given, so leaving --sidechain out passes and keeps
    // the field's initial value.
    command
        ->add_option("--sidechain", r.sidechain,
                     "External side-chain source (same sample rate as IN; channels are averaged to mono, "
                     "silence after its end); the Sidechain parameter decides whether the detector uses it")
        ->check(kFileName)
        ->type_name("FILE");
    command
        ->add_option("--preset", r.preset,
                     "Start from a factory preset (see dyx presets): its name or a unique start of it, any "
                     "letter case")
        ->check(kPresetName)
        ->type_name("NAME");
    command->add_option("--state", r.state, "Restore this preset file before the --set values")
        ->check(kFileName)
        ->type_name("FILE");
    command
        ->add_option("--save-state", r.saveState,
                     "Write the plug-in's state after rendering as a preset file")
        ->check(kFileName)
        ->type_name("FILE");
    // Both ends of the range are allowed; 0 and negative sizes are refused while parsing.
    // default_str changes only the help text, so it has to be kept equal to the initial value of
    // `blockSize`.
    command->add_option("--block", r.blockSize, "Host block size in frames")
        ->check(CLI::Range(1, kMaxBlockSize))
        ->default_str("512");
    command->add_flag("--raw", r.raw, "Write the output as it comes, latency included");
    // The names listed here must all be known to ParseSampleFormat, because the callback uses its
    // result without testing it. A new format therefore needs adding there first.
    command
        ->add_option("--format", options->format,
                     "Sample format of OUT: float (32-bit, the plug-in's output unchanged), pcm16 or pcm24 "
                     "(clipped at full scale)")
        ->check(CLI::IsMember({"float", "pcm16", "pcm24"}))
        ->default_str("float");
    command
        ->add_option("--meter", r.meter,
                     "Write the needle reading after every block as CSV (block start frame, time in seconds, "
                     "reading, gain reduction in dB)")
        ->check(kFileName)
        ->type_name("FILE");
    command->add_option("--plot", r.plot, "Draw input and output levels and the gain reduction as a PNG")
        ->check(kFileName)
        ->type_name("FILE.png");
    command->add_flag("--force", r.force,
                      "Overwrite existing output files (write into an existing device or FIFO)");
    command->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");

    command->callback(
        [options]
        {
            // Holds a value here: IsMember let through only the three known names, and the initial
            // "float" is one of them.
            options->request.format = *ParseSampleFormat(options->format);
            Console console(std::cout, std::cerr, options->quiet, Console::StderrIsTerminal());
            // When this throws, no summary is printed and the exception leaves through CLI11's
            // parse call.
            const RenderResult result = RenderFile(options->request, console);
            console.Info(SummaryLine(result));
        });
}

} // namespace dyx
