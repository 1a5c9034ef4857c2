/*
 * Synthesises a short stereo programme, writes it as a sound file and renders it with fixed
 * settings into a chosen folder. The `demo` callback runs RunDemo, which names and checks four
 * targets, fills the input and hands it to RenderFile. At that point the input still has its
 * temporary name, so the request carries two paths for it: one to read and one to show. RunDemo
 * commits nothing itself; it passes the input's OutputFile along with the request.
 */
#include "app/commands/DemoCommand.h"

#include "app/audio/AudioWriter.h"
#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/programme/DemoProgramme.h"
#include "app/render/RenderJob.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>

namespace dyx
{

namespace
{

namespace fs = std::filesystem;

// Compresses audibly: a threshold 24 dB down, 4:1, the fastest attacks, oversampled, with some
// make-up gain.
const std::vector<std::string> kDemoSettings = {
    "Input=24", "Ratio=4:1", "Attack=0.2", "Release=150", "Output=6", "Oversampling=Oversampling On",
};

struct DemoOptions
{
    std::string folder = "dyx-demo";
    bool quiet = false;
};

// Fills the temporary of `file` and leaves the commit to others. The frame count comes from the
// first channel, so the second must be at least as long.
void WriteProgramme(const OutputFile& file)
{
    const DemoProgramme programme = SynthesiseDemoProgramme();
    const int frames = static_cast<int>(programme.channels[0].size());
    AudioWriter writer(file.TempPath(), file.Path(), static_cast<int>(programme.channels.size()),
                       DemoProgramme::kSampleRate, SampleFormat::kFloat, frames);
    // Two pointers, while the writer's channel count comes from `channels.size()`: the programme
    // has to hold exactly two channels.
    const float* channels[2] = {programme.channels[0].data(), programme.channels[1].data()};
    writer.Write(channels, frames);
    // Closed here because the render reads this file next, by its temporary name.
    writer.Close();
}

void RunDemo(const DemoOptions& options)
{
    CreateOutputFolder(options.folder, "DIR");
    const fs::path folder(options.folder);

    RenderRequest request;
    request.input = (folder / "input.wav").string();
    request.output = (folder / "output.wav").string();
    request.plot = (folder / "gain-reduction.png").string();
    request.saveState = (folder / "preset.dyxstate").string();
    request.sets = kDemoSettings;
    request.force = true; // the demo owns its four files

    // Every target is checked before anything is written, and the four files are moved into
    // place together: a folder in the way of one of them leaves the others as they were.
    for (const auto& [name, path] : std::vector<NamedPath>{{"demo input", request.input},
                                                           {"demo output", request.output},
                                                           {"demo plot", request.plot},
                                                           {"demo preset", request.saveState}})
        ResolveOutputTarget(path, name, request.force);

    // Constructed only after all four checks, since this creates a temporary file at once. It must
    // outlive RenderFile, which gets its address.
    OutputFile input(request.input, "demo input", request.force);
    WriteProgramme(input);
    // Keeps the final path before `input` switches to the temporary one; the closing message
    // prints it.
    request.inputName = request.input;
    request.input = input.TempPath();
    Console console(std::cout, std::cerr, options.quiet, Console::StderrIsTerminal());
    const RenderResult result = RenderFile(request, console, {&input});
    console.Info(SummaryLine(result));
    console.Info("wrote " + request.inputName + ", " + request.output + ", " + request.plot + " and " +
                 request.saveState);
}

} // namespace

void AddDemoCommand(CLI::App& app)
{
    // Shared with the callback, which runs during parsing, after this function has returned.
    auto options = std::make_shared<DemoOptions>();
    CLI::App* command =
        app.add_subcommand("demo", "Synthesise a short drum-and-bass programme and compress it");
    command->footer(
        "Writes DIR/input.wav (8 s of kick, snare, hats and bass, the same every run), renders it\n"
        "to DIR/output.wav with Input 24 dB, Ratio 4:1, Attack 0.2 ms, Release 150 ms, Output 6 dB\n"
        "and Oversampling On, and draws DIR/gain-reduction.png; DIR/preset.dyxstate holds those\n"
        "settings for `dyx render --state`. The demo owns these four files and replaces them on\n"
        "every run; nothing else in DIR is touched.");
    // default_str changes only the help text; the default itself is the initialiser of `folder`.
    command->add_option("DIR", options->folder, "Folder for the four files (created if missing)")
        ->default_str("./dyx-demo");
    command->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
    command->callback([options] { RunDemo(*options); });
}

} // namespace dyx
