/*
 * Turns the command line of dyx render into one render or a batch, depending on whether --out-dir
 * was given. The options are parsed into a shared RenderOptions, whose request part is completed
 * here and then handed to RenderFile or RenderBatch. A single file is rendered directly, with its
 * messages kept away from piped output. A batch first refuses what cannot work, plans its outputs,
 * weighs the files for the progress bar and tries the settings on a throwaway host; then it
 * creates the folder and renders on several threads. Usage mistakes and failed files are reported
 * by exceptions, failed files after the summary has been printed.
 */
#include "app/commands/RenderCommand.h"

#include "app/audio/AudioReader.h"
#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/console/ProgressLine.h"
#include "app/console/TextTable.h"
#include "app/render/BatchPlan.h"
#include "app/render/BatchRender.h"
#include "app/render/BatchReporter.h"
#include "app/render/PluginHost.h"
#include "app/render/RenderJob.h"
#include "dsp/HalfbandFir.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace dyx
{

namespace
{

struct RenderOptions
{
    // The part the renderer sees. The fields below belong to the command itself and are worked
    // into the request or passed on separately before rendering starts.
    RenderRequest request;
    std::vector<std::string> files; // IN OUT, or the inputs of a batch
    std::string outDir;
    std::string suffix;
    std::string format; // empty: float for one file, the input's own for a batch
    int jobs = 0;       // 0: one per core
    bool quiet = false;
};

int Cores()
{
    // hardware_concurrency may return 0 when the number is not known; the lower bound of 1 keeps
    // the job count usable.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// An empty optional stands for the input's own format. No --format gives float for one file and an
// empty optional for a batch; "same" gives an empty optional in both cases.
std::optional<SampleFormat> ChosenFormat(const std::string& text, bool batch)
{
    if (text.empty())
        return batch ? std::nullopt : std::optional<SampleFormat>(SampleFormat::kFloat);
    if (text == "same")
        return std::nullopt;
    // Dereferenced without a test because the --format option accepts only float, pcm16, pcm24 and
    // same, and same was handled above. A name added to that list must also be known to
    // ParseSampleFormat.
    return *ParseSampleFormat(text);
}

// `dyx render IN OUT`: one file, as it always was.
void RenderOneFile(RenderOptions& options)
{
    RenderRequest& request = options.request;
    // A suffix would have no effect here, since OUT is named in full, so it is refused rather than
    // ignored.
    if (!options.suffix.empty())
        throw UsageError("--suffix names the outputs of a batch; give it with --out-dir DIR");
    // The message gives the count with the matching noun: "1 file given" for one, "3 files given"
    // for three.
    if (options.files.size() != 2)
        throw UsageError(std::to_string(options.files.size()) +
                         (options.files.size() == 1 ? " file given" : " files given") +
                         ": render takes IN OUT, or IN... --out-dir DIR for a batch");
    request.input = options.files[0];
    request.output = options.files[1];
    request.format = ChosenFormat(options.format, false);
    // While audio (or any output) goes to standard output, so does nothing else.
    bool stdoutTaken = false;
    // One match among the four outputs is enough, for instance --meter - with an ordinary OUT.
    // Empty paths are outputs that were not asked for and are skipped.
    for (const std::string* path : {&request.output, &request.meter, &request.plot, &request.saveState})
        stdoutTaken = stdoutTaken || (!path->empty() && WritesToStandardOutput(*path));
    // Ordinary messages move to stderr when standard output carries data, because a line of text
    // in the middle would corrupt what the next program in the pipe reads.
    Console console(stdoutTaken ? std::cerr : std::cout, std::cerr, options.quiet,
                    Console::StderrIsTerminal());
    const RenderResult result = RenderFile(request, console);
    console.Info(SummaryLine(result));
}

// The table and the line after it: "7 of 8 files rendered into DIR, 1 of them from inputs cut short".
std::string BatchSummary(const std::vector<BatchOutcome>& outcomes, const std::string& folder)
{
    std::ostringstream table;
    PrintTable(BatchSummaryRows(outcomes), table);
    // A generic lambda, so that each of the two predicates below can be passed in with its own
    // type.
    const auto count = [&](auto which) { return std::count_if(outcomes.begin(), outcomes.end(), which); };
    const auto rendered = count([](const BatchOutcome& outcome) { return outcome.succeeded; });
    // A frame count of zero or more in announcedFrames marks an input that was cut short. Failed
    // files are left out, so this number cannot exceed the rendered one and "of them" holds true.
    const auto cutShort = count([](const BatchOutcome& outcome)
                                { return outcome.succeeded && outcome.result.announcedFrames >= 0; });
    std::string summary = table.str() + std::to_string(rendered) + " of " + std::to_string(outcomes.size()) +
                          " files rendered into " + folder;
    // With no short inputs the line ends after the folder, as in "8 of 8 files rendered into DIR".
    if (cutShort > 0)
        summary += ", " + std::to_string(cutShort) + " of them from inputs cut short";
    return summary;
}

// What a batch is doing before its first file renders: with thousands of files, checking them and
// reading their headers takes a moment of its own.
class PlanningLine
{
public:
    // Decided once for the life of the line: nothing is shown with --quiet or when stderr is not a
    // terminal, where redrawing a line in place makes no sense.
    explicit PlanningLine(bool quiet) : mLine(std::cerr), mShown(!quiet && Console::StderrIsTerminal()) {}
    // A refusal is printed on a clean line.
    ~PlanningLine() { mLine.Wipe(); }
    // Not copyable, since each copy would wipe the terminal line when it is destroyed.
    PlanningLine(const PlanningLine&) = delete;
    PlanningLine& operator=(const PlanningLine&) = delete;

    void Show(const std::string& step, std::size_t done, std::size_t total)
    {
        if (!mShown)
            return;
        // Integer division rounds down, so 1 of 3 files gives 33. An empty total gives 0 instead
        // of dividing by zero.
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
        // Redraws only when the visible text would change. With 5000 files the percentage moves
        // once in 50 calls, so a step costs about a hundred redraws rather than thousands.
        if (step == mStep && percent == mPercent)
            return;
        mStep = step;
        mPercent = percent;
        // The text after the percentage is built from the step and the total, for example ",
        // reading the headers of 8 files".
        mLine.Show("planning", percent, ", " + step + " of " + std::to_string(total) + " files");
    }
    void Wipe() { mLine.Wipe(); }

private:
    ProgressLine mLine;
    bool mShown;
    std::string mStep;
    // Lies outside 0 to 100, so the first call to Show never counts as a repeat.
    int mPercent = -1;
};

// `dyx render IN... --out-dir DIR`: every file with the same settings, on several threads.
void RenderManyFiles(RenderOptions& options)
{
    RenderRequest& request = options.request;
    // The three options are refused before any planning. Cutting the two dashes off the option
    // name gives the end of the message: "--meter" becomes "for its meter".
    for (const auto& [option, path] : std::vector<NamedPath>{
             {"--meter", request.meter}, {"--plot", request.plot}, {"--save-state", request.saveState}})
        if (!path.empty())
            throw UsageError(option +
                             " writes one file and a batch renders many; render the file alone "
                             "for its " +
                             option.substr(2));
    if (request.sidechain == "-")
        throw UsageError(
            "--sidechain -: standard input can be read once, not again for every file of a batch");
    // A local object on purpose: when a check below throws, its destructor clears the line before
    // the error is printed.
    PlanningLine planning(options.quiet);
    planning.Show("checking the names and outputs", 0, options.files.size());
    // The side-chain and state paths go along with their option names, so that the plan knows the
    // other files the batch reads and what to call them in a message.
    const std::vector<BatchEntry> entries =
        PlanBatch(options.files, options.outDir, options.suffix,
                  {{"--sidechain", request.sidechain}, {"--state", request.state}});
    // Set after PlanBatch has returned and before the request is shared by the renders; it must
    // not move ahead of the planning.
    request.pathsChecked = true;
    // Goes through all outputs before any header is read. The returned target is not kept; the
    // call is made for its checks, which take --force into account.
    for (const BatchEntry& entry : entries)
        ResolveOutputTarget(entry.output, "OUT", request.force);
    // May be left empty here, which lets each file of the batch keep the format of its own input.
    request.format = ChosenFormat(options.format, true);
    // One weight for each file, its share of the progress bar. The callback receives the number of
    // headers done so far and feeds the planning line with it.
    std::vector<double> weights = BatchWeights(
        entries, [&](std::size_t done) { planning.Show("reading the headers", done, entries.size()); });
    // The reporter created next writes to the same stderr, so the planning line has to be gone
    // first.
    planning.Wipe();

    BatchReporter reporter(std::cerr, std::move(weights), options.quiet, Console::StderrIsTerminal());
    {
        // The settings are the same for every file: a wrong one is refused once, before any work,
        // and its warnings are shown once.
        std::ostringstream out, err;
        // Both streams are caught in strings: what lands in err is passed to the reporter, what
        // lands in out is dropped.
        Console check(out, err, options.quiet, false);
        // This host lives only until the end of the block. RenderBatch is not given it, so nothing
        // set here carries over into a render.
        PluginHost host(2, 48000.);
        ConfigurePlugin(host, request, check);
        reporter.Messages(err.str());
        // The reader is a temporary, opened and closed again in one statement, to try the
        // side-chain file once before the batch begins.
        if (!request.sidechain.empty())
            AudioReader(request.sidechain, "--sidechain");
    }
    // Comes after the checks, so that a batch refused by one of them has not reached the point of
    // making the folder.
    CreateOutputFolder(options.outDir, "--out-dir");

    // A job count of 0 can only mean that --jobs was not given, since the option accepts 1 to
    // 1024; one job per core is used then.
    const std::vector<BatchOutcome> outcomes =
        RenderBatch(request, entries, options.jobs > 0 ? options.jobs : Cores(), options.quiet, reporter);
    const auto failed = std::count_if(outcomes.begin(), outcomes.end(),
                                      [](const BatchOutcome& outcome) { return !outcome.succeeded; });
    // Printed before the failure is thrown, so the table still shows which files succeeded when
    // some did not.
    Console(std::cout, std::cerr, options.quiet, false).Info(BatchSummary(outcomes, options.outDir));
    // The exception is what makes the exit status tell of failed files. With 2 failures among 8
    // files it reads "2 of 8 files failed".
    if (failed > 0)
        throw Failure(std::to_string(failed) + " of " + std::to_string(outcomes.size()) +
                      " files failed; their outputs were not written");
}

// An empty name would otherwise read as "not asked for": `--sidechain "$UNSET"` must not
// silently render without a side-chain.
const CLI::Validator
    kFileName([](const std::string& text)
              { return text.empty() ? std::string("the file name is empty") : std::string(); },
              "", "file name");

// An empty preset name needs the same care as an empty file name, or it would pass for no preset
// and render with the defaults.
const CLI::Validator
    kPresetName([](const std::string& text)
                { return text.empty() ? std::string("the preset name is empty") : std::string(); },
                "", "preset name");

// The footer of render --help; the latency figure comes from the half-band filter itself.
const std::string kRenderFooter =
    "IN is any file libsndfile reads, mono or stereo, at 22050 to 768000 Hz. OUT is a WAV file, written\n"
    "under a temporary name, read back, synced to the disk and moved into place only when the\n"
    "render succeeded, so that a crash never leaves part of a file under its name; IN is never\n"
    "overwritten, nor an existing OUT without --force. The same holds for every other output.\n"
    "A symbolic link is followed (its target is replaced, the link stays); a character device or\n"
    "FIFO such as /dev/null is written into once the output is complete, never replaced; a link\n"
    "to nothing, a block device or a socket is refused. OUT becomes RF64 when the audio does not\n"
    "fit in a WAV file's 4 GiB. An interruption (Ctrl-C, SIGTERM, SIGHUP ...) before the outputs\n"
    "are in place leaves every existing file as it was. Temporaries are DIR/.NAME.dyx-PID-XXXXXXXX.tmp\n"
    "(a device, FIFO or standard output: in $TMPDIR or /tmp), locked by the run PID while they\n"
    "exist; the next run writing into the same folder removes those of runs killed outright\n"
    "(SIGKILL, a crash), and never a live run's. By hand: remove .*.dyx-*.tmp when no dyx runs.\n"
    "\n"
    "Short input: when fewer frames can be read than IN's header announces (cut short, or\n"
    "shrinking while read), the render completes with what was read, writes OUT and warns (even\n"
    "with --quiet) with IN's name, the frames announced and read; the exit status stays 0 and a\n"
    "batch's table says short. The progress bar shows only on a terminal, fitted to its width.\n"
    "\n"
    "Pipes: - as IN or --sidechain reads standard input (one of them at most); - as OUT writes the\n"
    "WAV to standard output once it is complete and read back (it is prepared in the temporary\n"
    "folder), and every message goes to stderr, as it does whenever an output is standard output\n"
    "(OUT /dev/stdout included): dyx render in.wav - | sox - out.flac\n"
    "\n"
    "Batch: dyx render IN... -o DIR renders every IN with the same settings into DIR/NAME.wav\n"
    "(NAME: IN's name without its extension, then --suffix), --jobs files at a time, with one\n"
    "progress bar (each file counting by its length) and a table at the end (file, duration,\n"
    "gain reduction peak and average, result). Outputs are checked before any work: two inputs\n"
    "with the same name, an output that is an input, or an existing output without --force are\n"
    "refused. A file that fails leaves no output and stops no other; the exit status is 0 only\n"
    "when every file was rendered; finished files are synced and moved into place by a thread of\n"
    "their own while the next files render.\n"
    "--meter, --plot and --save-state are for one file. A batch writes each input's own sample\n"
    "format unless --format says otherwise; one file is written as float unless asked.\n"
    "Integer samples are read and written with the same scale (2^(bits-1)), so audio that passes\n"
    "through unchanged (Bypass 0) comes out bit for bit in its own format.\n"
    "\n"
    "Parameters: NAME is a name from `dyx params` (any letter case) or its index; VALUE a number in\n"
    "the parameter's unit or one of its display texts. Interstage, Oversampling and Sidechain also\n"
    "take On/Off, true/false or yes/no. Bypass is 1 while the compressor runs, so it takes 0 or 1\n"
    "only; Power=On and Power=Off name the same switch the way the panel does. --preset is applied\n"
    "first, then --state, then every --set in order. Out-of-range values are limited, with a\n"
    "warning.\n"
    "\n"
    "By default OUT lines up with IN sample for sample and has its length: the plug-in's latency\n"
    "(" +
    std::to_string(kOversamplingLatency) +
    " samples with Oversampling on) is compensated as a host does. --raw keeps it.\n"
    "\n"
    "Examples: dyx render mix.wav squashed.wav --set Input=24 --set Ratio=4:1 --set Oversampling=On\n"
    "          dyx render stems/*.wav -o squashed --set Input=20 --jobs 2";

// IN OUT or IN... --out-dir DIR, and how a batch is spread over threads.
void AddFileOptions(CLI::App* command, RenderOptions& options)
{
    // One list takes both forms, because the parser cannot tell OUT from another IN. The callback
    // decides by --out-dir, and RenderOneFile then insists on exactly two names.
    command
        ->add_option("FILES", options.files,
                     "IN OUT (IN: an audio file, - for standard input; OUT: a WAV file, - for standard "
                     "output), or IN... with --out-dir")
        ->required()
        ->type_name("PATH");
    // The check matters for the choice of mode: an empty folder name would send a batch down the
    // path for a single file.
    command
        ->add_option("-o,--out-dir", options.outDir,
                     "Render every IN into this folder (created if missing), each as its own name with .wav")
        ->check(kFileName)
        ->type_name("DIR");
    command->add_option("--suffix", options.suffix, "With --out-dir: added to each output's name before .wav")
        ->type_name("TEXT");
    // default_str changes the help text and not the variable, so jobs stays 0 when the option is
    // absent and RenderManyFiles can tell.
    command
        ->add_option("-j,--jobs", options.jobs,
                     "With --out-dir: files rendered at once, each on its own plug-in instance")
        ->check(CLI::Range(1, 1024))
        ->default_str("the number of cores, " + std::to_string(Cores()));
}

// What the plug-in is set to before the render: parameters, side-chain, presets.
void AddSettingOptions(CLI::App* command, RenderRequest& request)
{
    // One value per --set, so that IN and OUT may follow it.
    command->add_option("--set", request.sets, "Set a parameter: NAME=VALUE (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    command
        ->add_option("--sidechain", request.sidechain,
                     "External side-chain source (same sample rate as IN; channels are averaged to mono, "
                     "silence after its end); the Sidechain parameter decides whether the detector uses it")
        ->check(kFileName)
        ->type_name("FILE");
    // The check looks for an empty name and nothing else; whether the preset exists is not known
    // until the plug-in is configured.
    command
        ->add_option("--preset", request.preset,
                     "Start from a factory preset (see dyx presets): its name or a unique start of it, any "
                     "letter case")
        ->check(kPresetName)
        ->type_name("NAME");
    command->add_option("--state", request.state, "Restore this preset file before the --set values")
        ->check(kFileName)
        ->type_name("FILE");
}

// How the render runs and what it writes beside (or instead of) the audio.
void AddOutputOptions(CLI::App* command, RenderOptions& options)
{
    // Most of these options fill the request directly. --format and --quiet go into the outer
    // options, since the format still depends on the mode and the console is set up by the
    // command.
    RenderRequest& request = options.request;
    command
        ->add_option("--save-state", request.saveState,
                     "Write the plug-in's state after rendering as a preset file")
        ->check(kFileName)
        ->type_name("FILE");
    // The 512 is help text too: without the option, the block size is whatever RenderRequest
    // starts with, so the two have to be kept the same.
    command->add_option("--block", request.blockSize, "Host block size in frames")
        ->check(CLI::Range(1, kMaxBlockSize))
        ->default_str("512");
    command->add_flag("--raw", request.raw, "Write the output as it comes, latency included");
    // The text stays a string until the callback runs, because what an absent --format means
    // depends on whether this is a batch. The accepted names here are the ones ChosenFormat relies
    // on.
    command
        ->add_option("--format", options.format,
                     "Sample format of OUT: float (32-bit, the plug-in's output unchanged), pcm16 or pcm24 "
                     "(clipped at full scale), or same: IN's own (pcm16 for 8- and 16-bit, pcm24 for 24-bit, "
                     "float for anything else)")
        ->check(CLI::IsMember({"float", "pcm16", "pcm24", "same"}))
        ->default_str("float for IN OUT, same with --out-dir");
    command
        ->add_option("--meter", request.meter,
                     "Write the needle reading after every block as CSV (block start frame, time in seconds, "
                     "reading, gain reduction in dB)")
        ->check(kFileName)
        ->type_name("FILE");
    command
        ->add_option("--plot", request.plot, "Draw input and output levels and the gain reduction as a PNG")
        ->check(kFileName)
        ->type_name("FILE.png");
    command->add_flag("--force", request.force,
                      "Overwrite existing output files (write into an existing device or FIFO)");
    command->add_flag("-q,--quiet", options.quiet, "Print nothing but errors and short-input warnings");
}

} // namespace

void AddRenderCommand(CLI::App& app)
{
    // The options registered below hold references into this object, so it must outlive parsing;
    // the callback's captured pointer sees to that.
    auto options = std::make_shared<RenderOptions>();
    CLI::App* command = app.add_subcommand("render", "Render an audio file through DYX as a host plays it");
    command->footer(kRenderFooter);
    AddFileOptions(command, *options);
    AddSettingOptions(command, options->request);
    AddOutputOptions(command, *options);

    command->callback(
        [options]
        {
            // --out-dir alone selects the mode. Two files with a folder are therefore a batch of
            // two inputs, not IN and OUT.
            if (options->outDir.empty())
                RenderOneFile(*options);
            else
                RenderManyFiles(*options);
        });
}

} // namespace dyx
