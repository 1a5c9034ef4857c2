/*
 * Adds the `demo` subcommand, which writes a synthesised programme into a folder and renders it
 * with fixed settings. RunDemo makes the folder, stores the input file and then passes its path to
 * RenderFile, together with the names for the output, the plot and the saved state. The input must
 * be committed before the render starts, since the request refers to it only by path.
 */
#include "app/DemoCommand.h"

#include "app/AudioWriter.h"
#include "app/CommandError.h"
#include "app/Console.h"
#include "app/DemoProgramme.h"
#include "app/OutputFile.h"
#include "app/RenderJob.h"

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

void WriteProgramme(const std::string& path)
{
    const DemoProgramme programme = SynthesiseDemoProgramme();
    OutputFile file(path, "demo input", true);
    // Declared after `file`, so when something throws, the writer closes its handle first and the
    // temporary file is deleted after that.
    AudioWriter writer(file.TempPath(), path, static_cast<int>(programme.channels.size()),
                       DemoProgramme::kSampleRate, SampleFormat::kFloat);
    // Write reads one pointer for each channel the writer was opened with, so this array and the
    // programme's channel count must agree at two.
    const float* channels[2] = {programme.channels[0].data(), programme.channels[1].data()};
    writer.Write(channels, static_cast<int>(programme.channels[0].size()));
    // Closing before Commit completes the header, and a failure here throws while the previous
    // input.wav is still in place.
    writer.Close();
    file.Commit();
}

void RunDemo(const DemoOptions& options)
{
    std::error_code error;
    fs::create_directories(options.folder, error);
    // The folder itself is tested, not the error code: one that already existed is as good as a
    // new one.
    if (!fs::is_directory(options.folder))
        throw Failure("DIR " + options.folder + ": cannot create the folder" +
                      (error ? ": " + error.message() : std::string()));
    const fs::path folder(options.folder);

    RenderRequest request;
    request.input = (folder / "input.wav").string();
    request.output = (folder / "output.wav").string();
    request.plot = (folder / "gain-reduction.png").string();
    request.saveState = (folder / "preset.dyxstate").string();
    request.sets = kDemoSettings;
    request.force = true; // the demo owns its four files

    WriteProgramme(request.input);
    Console console(std::cout, std::cerr, options.quiet, Console::StderrIsTerminal());
    const RenderResult result = RenderFile(request, console);
    console.Info(SummaryLine(result));
    console.Info("wrote " + request.input + ", " + request.output + ", " + request.plot + " and " +
                 request.saveState);
}

} // namespace

void AddDemoCommand(CLI::App& app)
{
    // The callback runs after this function has returned. The lambda's copy of the pointer keeps
    // the bound variables alive until then.
    auto options = std::make_shared<DemoOptions>();
    CLI::App* command =
        app.add_subcommand("demo", "Synthesise a short drum-and-bass programme and compress it");
    command->footer(
        "Writes DIR/input.wav (8 s of kick, snare, hats and bass, the same every run), renders it\n"
        "to DIR/output.wav with Input 24 dB, Ratio 4:1, Attack 0.2 ms, Release 150 ms, Output 6 dB\n"
        "and Oversampling On, and draws DIR/gain-reduction.png; DIR/preset.dyxstate holds those\n"
        "settings for `dyx render --state`. The demo owns these four files and replaces them on\n"
        "every run; nothing else in DIR is touched.");
    command->add_option("DIR", options->folder, "Folder for the four files (created if missing)")
        ->default_str("./dyx-demo");
    command->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
    command->callback([options] { RunDemo(*options); });
}

} // namespace dyx
