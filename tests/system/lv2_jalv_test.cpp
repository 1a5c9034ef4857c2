// DYX in a real LV2 host: jalv, the console host, on a JACK server of the test's own (the dummy
// back end, a name no other test uses), with a metronome playing into it. The plug-in must load,
// run and answer control changes; every process the test starts is ended before it returns.

#include "bindings/lv2shared/LV2URIs.h"
#include "tests/support/JackWait.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/Polling.h"
#include "tests/support/Process.h"
#include "tests/support/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace dyx::test
{

namespace
{

using namespace std::chrono_literals;

// The last value jalv printed for an output port ("meter = 0.731234"), or -1 before any.
double LastPrinted(const std::string& output, const std::string& symbol)
{
    const std::string key = symbol + " = ";
    double value = -1.;
    for (std::size_t at = output.find(key); at != std::string::npos; at = output.find(key, at + 1))
    {
        // Only at the start of a line or after the console's prompt, not inside another name.
        if (at == 0 || output[at - 1] == '\n' || output[at - 1] == ' ')
            value = std::strtod(output.c_str() + at + key.size(), nullptr);
    }
    return value;
}

// Asks jalv for its output ports ("monitors") until the meter reading satisfies `wanted`.
// Only answers to this wait's own questions count, never a reading printed before it began.
template <typename Wanted>
bool WaitForMeter(BackgroundProgram& jalv, Wanted wanted, std::chrono::seconds timeout)
{
    const std::size_t before = jalv.Output().size();
    return PollUntil(
        [&]
        {
            const std::string output = jalv.Output();
            const double meter = LastPrinted(output.substr(std::min(before, output.size())), "meter");
            if (meter >= 0. && wanted(meter))
                return true;
            jalv.Write("monitors\n");
            return false;
        },
        timeout, 100ms);
}

bool HasProgram(const char* name)
{
    return !FindProgram(name).empty();
}

} // namespace

TEST(LV2Jalv, LoadsRunsAndAnswersControlChangesInARealHost)
{
    for (const char* program : {"jackd", "jack_wait", "jack_connect", "jack_lsp", "jack_metro"})
        if (!HasProgram(program))
            GTEST_SKIP() << program
                         << " is not installed (Debian package jackd2; tools/setup.sh installs it)";
    if (!HasProgram("jalv"))
        GTEST_SKIP() << "jalv is not installed (Debian package jalv; tools/setup.sh installs it)";
    if (!HasProgram("stdbuf"))
        GTEST_SKIP() << "stdbuf is not installed (coreutils)";
    ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();

    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // A server name of this process alone, so that parallel tests and other users never meet.
    const std::string server = "dyx-test-" + std::to_string(::getpid());
    std::vector<std::string> environment = LV2ToolEnvironment();
    environment.push_back("JACK_DEFAULT_SERVER=" + server);
    environment.push_back("JACK_NO_AUDIO_RESERVATION=1");
    environment.push_back("JACK_NO_START_SERVER=1");
    // jackd itself runs without the sanitizer runtime the plug-in may need.
    const std::vector<std::string> serverEnvironment = {"JACK_DEFAULT_SERVER=" + server,
                                                        "JACK_NO_AUDIO_RESERVATION=1", "LD_PRELOAD="};

    BackgroundProgram jackd("jackd",
                            {"--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                            folder / "jackd.log", serverEnvironment);
    ASSERT_TRUE(jackd.Started());
    const ProgramRun wait = WaitForJackServer(folder.Path(), serverEnvironment);
    ASSERT_EQ(wait.out, "running\n") << wait.err << jackd.Output();

    BackgroundProgram metronome("jack_metro",
                                {"-n", "click", "-b", "600", "-f", "1000", "-A", "0.9", "-D", "60"},
                                folder / "metro.log", serverEnvironment);
    ASSERT_TRUE(metronome.Started());

    // stdbuf: jalv's console answers are read as they come, not when it exits.
    const std::string client = "dyx" + std::to_string(::getpid());
    BackgroundProgram jalv("stdbuf", {"-oL", "jalv", "-x", "-n", client, kLV2StereoURI}, folder / "jalv.log",
                           environment);
    ASSERT_TRUE(jalv.Started());
    ASSERT_TRUE(jalv.WaitFor(
        [](const std::string& out) { return out.find("sidechain = ") != std::string::npos; }, 30s))
        << jalv.Output();
    EXPECT_NE(jalv.Output().find("Plugin:       " + std::string(kLV2StereoURI)), std::string::npos)
        << jalv.Output();

    // Its ports are JACK ports; the clicks go to both main inputs. jalv prints its controls before
    // it activates its JACK client, so the ports may take a moment to appear (longer under a
    // sanitizer).
    const auto listsEveryPort = [&](const std::string& listing)
    {
        for (const char* port : {"in_l", "in_r", "sidechain_in", "out_l", "out_r"})
            if (listing.find(client + ":" + port) == std::string::npos)
                return false;
        return true;
    };
    std::string listing;
    ASSERT_TRUE(jalv.WaitFor(
        [&](const std::string&)
        {
            listing = RunProgram("jack_lsp", {}, folder.Path(), serverEnvironment).out;
            return listsEveryPort(listing);
        },
        20s))
        << listing << jalv.Output();
    ASSERT_TRUE(metronome.WaitFor(
        [&](const std::string&)
        {
            return RunProgram("jack_lsp", {}, folder.Path(), serverEnvironment).out.find("click:600_bpm") !=
                   std::string::npos;
        },
        20s));
    for (const char* port : {"in_l", "in_r"})
    {
        const ProgramRun connect = RunProgram("jack_connect", {"click:600_bpm", client + ":" + port},
                                              folder.Path(), serverEnvironment);
        ASSERT_EQ(connect.status, 0) << connect.out << connect.err;
    }

    // A low threshold: the clicks drive the needle well below unity gain.
    ASSERT_TRUE(jalv.Write("input = 40\n"));
    EXPECT_TRUE(WaitForMeter(
        jalv, [](double meter) { return meter < 0.8; }, 30s))
        << jalv.Output();

    // Oversampling: the host learns the latency and reports it on the plug-in's JACK ports.
    ASSERT_TRUE(jalv.Write("oversampling = 1\n"));
    EXPECT_TRUE(jalv.WaitFor(
        [&](const std::string&)
        {
            const ProgramRun latency =
                RunProgram("jack_lsp", {"-l", client + ":out_l"}, folder.Path(), serverEnvironment);
            return latency.out.find("[ 64 64 ]") != std::string::npos;
        },
        20s));

    // Switched off: the needle rests at 0.
    ASSERT_TRUE(jalv.Write("bypass = 0\n"));
    EXPECT_TRUE(WaitForMeter(
        jalv, [](double meter) { return meter == 0.; }, 20s))
        << jalv.Output();

    // jalv ends when its console input closes; then the metronome and the server go.
    EXPECT_EQ(jalv.Stop(10s), 0) << jalv.Output();
    metronome.Stop();
    jackd.Stop();
    EXPECT_FALSE(jalv.Running());
    EXPECT_FALSE(metronome.Running());
    EXPECT_FALSE(jackd.Running());
}

} // namespace dyx::test
