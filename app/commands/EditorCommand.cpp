#include "app/commands/EditorCommand.h"

#include "app/audio/AudioReader.h"
#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/console/Console.h"
#include "app/console/InterruptWatch.h"
#include "app/console/TextTable.h"
#include "app/editor/EditorOpening.h"
#include "app/editor/HostWindow.h"
#include "app/editor/LoopedInput.h"
#include "app/render/PluginHost.h"
#include "app/render/PluginSetup.h"
#include "app/render/RenderJob.h"
#include "bindings/aax/DYXEditorView.h"
#include "plugin/DYXConfig.h"

#include <CLI/CLI.hpp>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace dyx
{

namespace
{

struct EditorOptions
{
    std::string state;
    std::string saveState;
    std::string input;
    double screenScale = 0.;
    bool screenScaleGiven = false;
    bool force = false;
    bool quiet = false;
};

// The display tick: the X server offers no wait for the vertical blank, so 60 times a second.
constexpr std::chrono::milliseconds kTickPeriod{16};
constexpr int kPlayerBlock = 512;

// Plays a file through the plug-in over and over, one block at a time and no faster than real
// time, as a host's transport would, so that the needle moves. The host's audio thread.
class LoopPlayer
{
public:
    LoopPlayer(PluginHost& host, std::string path) : mHost(host), mPath(std::move(path))
    {
        mThread = std::thread([this] { Run(); });
    }
    ~LoopPlayer()
    {
        mStop.store(true);
        mThread.join();
    }
    LoopPlayer(const LoopPlayer&) = delete;
    LoopPlayer& operator=(const LoopPlayer&) = delete;

private:
    // A file that stops being readable ends the playing, not the session.
    void Run()
    {
        try
        {
            Play();
        }
        catch (const std::exception& error)
        {
            std::lock_guard<std::mutex> lock(mErrorMutex);
            mError = error.what();
        }
    }

public:
    // Why the playing stopped early; empty while it runs.
    std::string Error()
    {
        std::lock_guard<std::mutex> lock(mErrorMutex);
        return mError;
    }

private:
    void Play()
    {
        using Clock = std::chrono::steady_clock;
        LoopedInput input(mPath, "--input");
        const int channels = mHost.Channels();
        std::vector<std::vector<float>> in(static_cast<std::size_t>(channels));
        std::vector<std::vector<float>> out(static_cast<std::size_t>(channels),
                                            std::vector<float>(kPlayerBlock));
        std::vector<const float*> inPtr(static_cast<std::size_t>(channels));
        std::vector<float*> outPtr(static_cast<std::size_t>(channels));
        const double rate = input.SampleRate();
        Clock::time_point due = Clock::now();
        while (!mStop.load())
        {
            const int frames = input.Read(in, kPlayerBlock);
            if (frames == 0)
                return; // an empty file: nothing to play
            for (int c = 0; c < channels; ++c)
            {
                inPtr[static_cast<std::size_t>(c)] = in[static_cast<std::size_t>(c)].data();
                outPtr[static_cast<std::size_t>(c)] = out[static_cast<std::size_t>(c)].data();
            }
            mHost.Render(inPtr.data(), outPtr.data(), frames, nullptr);
            due += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frames / rate));
            // Never more than a block behind: after a stall the player goes on at real time.
            const Clock::time_point now = Clock::now();
            if (due < now - std::chrono::milliseconds(100))
                due = now;
            std::this_thread::sleep_until(due);
        }
    }

    PluginHost& mHost;
    std::string mPath;
    std::atomic<bool> mStop{false};
    std::mutex mErrorMutex;
    std::string mError;
    std::thread mThread; // last: it starts once everything it uses exists
};

// A pipe that SIGHUP, SIGINT and SIGTERM are written to while the window is open, so that they end
// the session in good order (the state saved) instead of ending the tool.
class InterruptPipe
{
public:
    InterruptPipe()
    {
        if (::pipe(mFds) != 0)
            throw Failure("cannot create a pipe for the signals");
        RedirectInterrupts(mFds[1]);
    }
    ~InterruptPipe()
    {
        RedirectInterrupts(-1);
        ::close(mFds[0]);
        ::close(mFds[1]);
    }
    InterruptPipe(const InterruptPipe&) = delete;
    InterruptPipe& operator=(const InterruptPipe&) = delete;
    int ReadFd() const { return mFds[0]; }

private:
    int mFds[2] = {-1, -1};
};

std::string WindowTitle(const EditorOptions& options)
{
    if (options.state.empty())
        return "DYX";
    return "DYX \xE2\x80\x94 " + std::filesystem::path(options.state).filename().string();
}

// True when a signal is waiting in the pipe (without taking it).
bool SignalWaiting(const InterruptPipe& interrupts)
{
    pollfd fd{interrupts.ReadFd(), POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN);
}

// The window on the X server until the user or a signal ends it, or the server goes away.
void RunWindow(PluginHost& host, const EditorOptions& options, const InterruptPipe& interrupts,
               Console& console)
{
    HostSimulator& simulator = host.Host();
    const AAXViewSize opening = simulator.ViewSize();
    HostWindow window(WindowTitle(options), opening.width, opening.height);
    simulator.SetResizeFollower([&window](const AAXViewSize& size)
                                { window.Resize(size.width, size.height); });
    const int opened = simulator.OpenView(window.WindowID());
    AAXEditorView* view = simulator.View();
    if (opened != 0 || !view)
        throw Failure("the editor could not open its window (result " + std::to_string(opened) + ")");
    const AAXViewSize size = simulator.ViewSize();
    window.Resize(size.width, size.height);
    window.Map();

    {
        std::optional<LoopPlayer> player;
        if (!options.input.empty())
            player.emplace(host, options.input);

        using Clock = std::chrono::steady_clock;
        Clock::time_point nextTick = Clock::now();
        bool ending = false;
        // Each connection is read when its socket has data, and once after every tick, whose own
        // requests may have read events into its queue; asking without cause costs a system call.
        bool windowInput = true;
        bool viewInput = true;
        while (!ending)
        {
            if (windowInput)
                ending = window.ProcessEvents();
            if (viewInput)
                view->ProcessEvents();
            const Clock::time_point now = Clock::now();
            if (now >= nextTick)
            {
                view->OnDisplayTick();
                ending = window.ProcessEvents() || ending;
                view->ProcessEvents();
                nextTick += kTickPeriod;
                if (nextTick <= now)
                    nextTick = now + kTickPeriod; // a stall is not made up with a burst of ticks
            }
            if (ending)
                break;
            pollfd fds[3] = {{window.EventFd(), POLLIN, 0},
                             {view->EventFd(), POLLIN, 0},
                             {interrupts.ReadFd(), POLLIN, 0}};
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
            ::poll(fds, 3, static_cast<int>(std::max<std::int64_t>(0, wait.count())));
            windowInput = fds[0].revents != 0;
            viewInput = fds[1].revents != 0;
            if (fds[2].revents & POLLIN)
                ending = true;
        }
        if (player && !player->Error().empty())
            console.Warning("--input stopped playing: " + player->Error());
        // The player stops before the state is read, so that the saved state is one moment's.
    }
    if (window.ConnectionLost())
        console.Warning("the X server closed the connection; the editor ends");
    simulator.CloseView();
}

void RunEditor(const EditorOptions& options)
{
    // From the start SIGHUP, SIGINT and SIGTERM end the session with whatever state exists saved.
    InterruptPipe interrupts;
    Console console(std::cout, std::cerr, options.quiet, false);
    if (options.screenScaleGiven)
        CheckScale(options.screenScale, kScreenScaleRange, "--screen-scale");
    // Saving into the preset it started from is what an editor is for: the state is read whole before
    // the window opens. The played file is another matter.
    RefuseClashingPaths({{"--input", options.input}}, {{"--save-state", options.saveState}});
    if (!options.saveState.empty())
    {
        // Checked now; the temporary file is made only when the state is saved, so that a session
        // killed outright leaves nothing behind. A folder it cannot be made in is refused before
        // the user has done any work.
        const OutputTarget target = ResolveOutputTarget(options.saveState, "--save-state", options.force);
        const std::filesystem::path folder = std::filesystem::path(target.path).parent_path();
        if (target.kind == OutputTarget::Kind::kFile &&
            ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0)
            throw Failure("--save-state " + options.saveState + ": cannot write into its folder");
    }

    int channels = 2;
    double sampleRate = 44100.;
    if (!options.input.empty())
    {
        AudioReader probe(options.input, "--input");
        if (probe.Channels() < 1 || probe.Channels() > 2)
            throw Failure("--input " + options.input + ": " + std::to_string(probe.Channels()) +
                          " channels; DYX plays mono or stereo");
        if (probe.SampleRate() < kMinSampleRate || probe.SampleRate() > kMaxSampleRate)
            throw Failure("--input " + options.input + ": sample rate " + std::to_string(probe.SampleRate()) +
                          " Hz is outside " + std::to_string(kMinSampleRate) + " to " +
                          std::to_string(kMaxSampleRate) + " Hz");
        channels = probe.Channels();
        sampleRate = probe.SampleRate();
    }

    InstallDYXEditor(options.screenScaleGiven ? options.screenScale : 0.);
    PluginHost host(channels, sampleRate);
    PrepareForEditor(host, options.state, {}, 0., console);
    if (!SignalWaiting(interrupts))
        RunWindow(host, options, interrupts, console);

    if (!options.saveState.empty())
    {
        OutputFile stateFile(options.saveState, "--save-state", options.force);
        WriteBytes(host.GetChunk(), stateFile, "--save-state");
        stateFile.Commit();
        console.Info("wrote " + options.saveState);
    }
}

} // namespace

void AddEditorCommand(CLI::App& app)
{
    auto options = std::make_shared<EditorOptions>();
    CLI::App* command = app.add_subcommand("editor", "Open the editor in a window on a live instance of DYX");
    command->footer(
        "The tool plays the host: its window holds the editor's view and follows the editor's resize\n"
        "requests (drag the corner handle; double-click it for the original size). Every change reaches\n"
        "the plug-in as a host passes it on. Close the window, press Ctrl+Q, or send SIGINT/SIGTERM to\n"
        "end; in each case --save-state writes the plug-in's state (through a temporary file), editor\n"
        "size and scale included. --save-state may name the --state file itself; another existing file\n"
        "needs --force. With --input the file plays through the plug-in in a loop at real time (no sound\n"
        "is output) so that the needle moves.\n"
        "\n"
        "Example: dyx editor --state vocal.dyxstate --save-state vocal.dyxstate --input vocal.wav");
    command->add_option("--state", options->state, "Restore this preset file first")->type_name("FILE");
    command->add_option("--save-state", options->saveState, "Write the state here when the editor ends")
        ->type_name("FILE");
    CLI::Option* screenScale =
        command
            ->add_option("--screen-scale", options->screenScale,
                         "The display's scale (dots per inch / 96), " + RangeText(kScreenScaleRange) +
                             "; by default the X resource Xft.dpi / 96, read again 60 times a second")
            ->type_name("S")
            ->check(NumberTextProblem);
    command->add_option("--input", options->input, "Play this audio file through the plug-in in a loop")
        ->type_name("IN");
    command->add_flag("--force", options->force, "Replace an existing --save-state file");
    command->add_flag("-q,--quiet", options->quiet, "Print nothing but errors");
    command->callback(
        [options, screenScale]
        {
            options->screenScaleGiven = screenScale->count() > 0;
            // Saving back into the preset it came from replaces it by design.
            EditorOptions run = *options;
            std::error_code ignored;
            if (!run.saveState.empty() && !run.state.empty() &&
                std::filesystem::equivalent(run.state, run.saveState, ignored))
                run.force = true;
            RunEditor(run);
        });
}

} // namespace dyx
