// DYX in Ardour, run headless as a user's session would run it: ardour7-lua (Ardour's Lua session
// tool, on its Dummy back end) scans the plug-ins, builds sessions with a stereo track through DYX
// and bounces the track with its processing (Ardour's "Bounce (with processing)"), and what comes
// out is held to `dyx render` of the same signal.
// Every program the test starts ends before it returns; everything lives in a temporary folder
// (HOME included, so that Ardour's configuration and caches stay there).

#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "dsp/HalfbandFir.h"
#include "plugin/DYX.h"
#include "plugin/DYXParameters.h"
#include "plugin/DYXPresets.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/LargestStep.h"
#include "tests/support/Polling.h"
#include "tests/support/Process.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

namespace fs = std::filesystem;

constexpr int kRate = 48000;
// The signal starts after half a second of silence, in which DYX's output is its tiny anti-denormal
// offset (its phase depends on how long Ardour ran DYX before); everything from the signal's start
// on must be exact.
constexpr std::size_t kLeadIn = kRate / 2;
constexpr std::size_t kBody = 2 * kRate;
constexpr std::size_t kTail = kRate / 4;
constexpr std::size_t kFrames = kLeadIn + kBody + kTail;

// A parameter as the tool names it and as its LV2 port takes it.
struct Setting
{
    int paramIdx;
    double value;
};

struct SessionCase
{
    const char* name; // the session's folder and name
    std::vector<Setting> settings;
    // Frames at which Ardour's enable (the plug-in's `bypass` port, automated) switches off and on
    // again; none when both are 0.
    std::size_t offAt = 0;
    std::size_t onAt = 0;
};

const std::vector<SessionCase>& Cases()
{
    static const std::vector<SessionCase> cases = {
        {"compressing",
         {{kInput, 30.}, {kAttack, 0.57}, {kRelease, 163.}, {kRatio, 2.}, {kOutput, 4.}, {kMix, 85.}}},
        {"oversampled",
         {{kInput, 36.}, {kRatio, 3.}, {kMidGain, 3.}, {kInterstage, 1.}, {kOversampling, 1.}}},
        {"switched",
         {{kInput, 30.}, {kRatio, 2.}, {kOutput, 4.}, {kOversampling, 1.}},
         kLeadIn + kRate / 2 + 123,
         kLeadIn + kRate + 4321},
    };
    return cases;
}

// The latency DYX reports at a case's settings: the oversampling filters' with Oversampling on.
int ExpectedLatency(const SessionCase& c)
{
    for (const Setting& s : c.settings)
        if (s.paramIdx == kOversampling && s.value == 1.)
            return kOversamplingLatency;
    return 0;
}

// A tone on each channel swelling from quiet to loud, with a louder stretch, after silence. It
// starts and ends softly, so that its own largest step is the tone's, not an edge.
Wav Signal()
{
    Wav wav;
    wav.sampleRate = kRate;
    wav.channels.assign(2, std::vector<float>(kFrames, 0.f));
    const double edge = 0.05 * kRate;
    for (std::size_t i = 0; i < kBody; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        const double ends =
            std::min({1., static_cast<double>(i) / edge, static_cast<double>(kBody - i) / edge});
        const double swell = (t > 1.1 && t < 1.5) ? 0.25 * std::sin(M_PI * (t - 1.1) / 0.4) : 0.;
        const double level = (0.05 + 0.3 * t + swell) * ends * ends;
        wav.channels[0][kLeadIn + i] = static_cast<float>(level * std::sin(2. * M_PI * 220. * t));
        wav.channels[1][kLeadIn + i] = static_cast<float>(level * std::sin(2. * M_PI * 330. * t + 0.5));
    }
    return wav;
}

// The Lua number of a parameter's port: ardour7-lua counts control ports only.
int ControlIndex(const LV2PortLayout& layout, int paramIdx)
{
    return layout.ParameterPort(paramIdx) - layout.ParameterPort(kInput);
}

std::string LuaNumber(double value)
{
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// Lua that starts Ardour's engine on its Dummy back end (list_plugins needs it running).
std::string StartEngine()
{
    return "local backend = AudioEngine:set_backend('None (Dummy)', '', '')\n"
           "assert(backend, 'no Dummy back end')\n"
           "backend:set_sample_rate(" +
           std::to_string(kRate) +
           ")\n"
           "assert(AudioEngine:start(false) == 0, 'the engine did not start')\n";
}

// Lua that returns once Ardour's engine has run some cycles more (each runs every plug-in, also
// with the transport stopped), so that what was just set has reached DYX: the plug-in learns its
// control ports' values only when it runs, and its saved state holds the values it has run with.
constexpr const char* kLetTheEngineRun =
    "local function let_the_engine_run()\n"
    "  local from = AudioEngine:processed_samples()\n"
    "  for _ = 1, 3000 do\n"
    "    if AudioEngine:processed_samples() >= from + 8192 then return end\n"
    "    ARDOUR.LuaAPI.usleep(10000)\n"
    "  end\n"
    "  error('the engine does not run')\n"
    "end\n";

// Lua that builds one session: a stereo track holding a region of the signal's length (bounced
// from the empty track: luasession cannot import, so the test writes the region's files itself
// afterwards), DYX on it with the case's settings, and the enable switched by automation.
std::string BuildSession(const std::string& folder, const SessionCase& c, const LV2PortLayout& layout)
{
    std::ostringstream lua;
    lua << "do\n"
        << "  local s = create_session('" << folder << "', '" << c.name << "', " << kRate << ")\n"
        << "  assert(s, 'no session')\n"
        << "  local t = s:new_audio_track(2, 2, nil, 1, 'signal', ARDOUR.PresentationInfo.max_order, "
           "ARDOUR.TrackMode.Normal, true):front()\n"
        << "  local r = t:bounce_range(0, " << kFrames
        << ", ARDOUR.InterThreadInfo(), t:main_outs(), false, 'signal')\n"
        << "  t:playlist():add_region(r, Temporal.timepos_t(0), 1, false, 0, 0, false)\n"
        << "  local p = ARDOUR.LuaAPI.new_plugin(s, '" << kLV2StereoURI << "', ARDOUR.PluginType.LV2, '')\n"
        << "  assert(not p:isnil(), 'DYX did not load')\n"
        << "  t:add_processor_by_index(p, 0, nil, true)\n";
    for (const Setting& setting : c.settings)
        lua << "  assert(ARDOUR.LuaAPI.set_processor_param(p, " << ControlIndex(layout, setting.paramIdx)
            << ", " << LuaNumber(setting.value) << "))\n";
    if (c.offAt > 0)
    {
        lua << "  local _, cl = ARDOUR.LuaAPI.plugin_automation(p, " << ControlIndex(layout, kBypass) << ")\n"
            << "  cl:add(Temporal.timepos_t(0), 1, false, false)\n"
            << "  cl:add(Temporal.timepos_t(" << c.offAt << "), 0, false, false)\n"
            << "  cl:add(Temporal.timepos_t(" << c.onAt << "), 1, false, false)\n"
            << "  local port = p:to_insert():plugin(0):nth_parameter(" << ControlIndex(layout, kBypass)
            << ", true)\n"
            << "  p:to_insert():to_automatable():automation_control(Evoral.Parameter("
               "ARDOUR.AutomationType.PluginAutomation, 0, port), "
               "false):set_automation_state(ARDOUR.AutoState.Play)\n";
    }
    lua << "  let_the_engine_run()\n"
        << "  s:save_state('', false, false, false, false, false)\n"
        << "  close_session()\n"
        << "end\n";
    return lua.str();
}

// Lua that opens a saved session (locals s, t and p: the session, the track, DYX) and prints DYX's
// latency as Ardour sees it, in the plug-in and in the track ("LATENCY plugin track").
std::string OpenSession(const std::string& folder, const SessionCase& c)
{
    std::ostringstream lua;
    lua << "  local s = load_session('" << folder << "', '" << c.name << "')\n"
        << "  assert(s, 'the session did not open')\n"
        << "  local t = s:route_by_name('signal'):to_track()\n"
        << "  local p = t:nth_plugin(0)\n"
        << "  assert(not p:isnil(), 'no plug-in after reopening')\n"
        // DYX reports its latency when it has run; Ardour takes it into the route's in a thread of
        // its own.
        << "  let_the_engine_run()\n"
        << "  for _ = 1, 500 do\n"
        << "    if t:signal_latency() == p:signal_latency() then break end\n"
        << "    ARDOUR.LuaAPI.usleep(10000)\n"
        << "  end\n"
        << "  print('LATENCY ' .. p:signal_latency() .. ' ' .. t:signal_latency())\n";
    return lua.str();
}

// The latencies an OpenSession run printed; -1 where it printed none.
struct Latencies
{
    int plugin = -1;
    int track = -1;
};

Latencies ReadLatencies(const std::string& out)
{
    Latencies read;
    const std::size_t at = out.find("LATENCY ");
    if (at != std::string::npos)
        std::istringstream(out.substr(at + 8)) >> read.plugin >> read.track;
    return read;
}

// Lua that opens a saved session again and prints what DYX holds: its latency and every control
// value ("PARAM index value"), then moves Mix to 50 % and saves it as a second snapshot (a changed
// plug-in gets a fresh state).
std::string ReopenSession(const std::string& folder, const SessionCase& c, int controls, int mixControl)
{
    std::ostringstream lua;
    lua << "do\n"
        << OpenSession(folder, c) << "  for i = 0, " << controls - 1
        << " do print('PARAM ' .. i .. ' ' .. ARDOUR.LuaAPI.get_processor_param(p, i, true)) end\n"
        << "  assert(ARDOUR.LuaAPI.set_processor_param(p, " << mixControl << ", 50))\n"
        << "  let_the_engine_run()\n"
        << "  s:save_state('reopened', false, false, false, false, false)\n"
        << "  close_session()\n"
        << "end\n";
    return lua.str();
}

// The number ardour7-lua gives a port: control ports are counted in index order, inputs and
// outputs alike.
int ControlNumber(const LV2PortLayout& layout, const std::string& symbol)
{
    int number = 0;
    for (const LV2PortLayout::Port& port : layout.Ports())
    {
        const bool control = port.kind == LV2PortLayout::PortKind::kParameter ||
                             port.kind == LV2PortLayout::PortKind::kLatency ||
                             port.kind == LV2PortLayout::PortKind::kMeter ||
                             port.kind == LV2PortLayout::PortKind::kGainReduction ||
                             port.kind == LV2PortLayout::PortKind::kInputLevel ||
                             port.kind == LV2PortLayout::PortKind::kOutputLevel;
        if (port.symbol == symbol)
            return control ? number : -1;
        number += control ? 1 : 0;
    }
    return -1;
}

// Lua that opens a saved session, plays it into the signal's loud stretch and prints what Ardour's
// generic view of DYX shows for each of `symbols` ("READING symbol label value"), then stops.
std::string PlayAndReadOutputs(const std::string& folder, const SessionCase& c, const LV2PortLayout& layout,
                               const std::vector<std::string>& symbols)
{
    std::ostringstream lua;
    lua << "do\n"
        << OpenSession(folder, c) << "  local plug = p:to_insert():plugin(0)\n"
        << "  s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)\n"
        << "  for _ = 1, 1000 do\n"
        << "    if s:transport_sample() >= " << kLeadIn + kRate * 13 / 10 << " then break end\n"
        << "    ARDOUR.LuaAPI.usleep(5000)\n"
        << "  end\n";
    for (const std::string& symbol : symbols)
    {
        const int number = ControlNumber(layout, symbol);
        lua << "  print('READING " << symbol << " ' .. plug:parameter_label(plug:nth_parameter(" << number
            << ", true)) .. '|' .. ARDOUR.LuaAPI.get_processor_param(p, " << number << ", true))\n";
    }
    lua << "  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)\n"
        << "  close_session()\n"
        << "end\n";
    return lua.str();
}

// Lua that opens a saved session and bounces its track with the track's processing over the whole
// region, as Ardour's "Bounce (with processing)" does: Ardour plays DYX's automation and takes the
// latency out, and writes a float file per channel ("SOURCE path", left then right).
std::string BounceSession(const std::string& folder, const SessionCase& c)
{
    std::ostringstream lua;
    lua << "do\n"
        << OpenSession(folder, c) << "  local r = t:bounce_range(0, " << kFrames
        << ", ARDOUR.InterThreadInfo(), t:main_outs(), false, 'bounced')\n"
        << "  assert(not r:isnil(), 'the bounce made no region')\n"
        << "  for ch = 0, 1 do print('SOURCE ' .. r:source(ch):to_filesource():path()) end\n"
        << "  close_session()\n"
        << "end\n";
    return lua.str();
}

// The region's two source files (one per channel) replaced by the signal's channels.
bool WriteSources(const std::string& sessionFolder, const std::string& name, const Wav& signal)
{
    const fs::path audio = fs::path(sessionFolder) / "interchange" / name / "audiofiles";
    for (std::size_t ch = 0; ch < 2; ++ch)
    {
        Wav mono;
        mono.sampleRate = kRate;
        mono.channels = {signal.channels[ch]};
        if (!WriteWav((audio / (ch == 0 ? "signal%L.wav" : "signal%R.wav")).string(), mono))
            return false;
    }
    return true;
}

// Ardour keeps DYX's state chunk as base64 text in a state file per save ("plugins/ID/stateN/
// state.ttl"): the newest of a session.
fs::path NewestStateFile(const std::string& sessionFolder)
{
    fs::path newest;
    long newestNumber = -1;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(sessionFolder) / "plugins", error))
    {
        const std::string folder = entry.path().parent_path().filename().string();
        if (entry.path().filename() != "state.ttl" || folder.rfind("state", 0) != 0)
            continue;
        const long number = std::strtol(folder.c_str() + 5, nullptr, 10);
        if (number > newestNumber)
        {
            newestNumber = number;
            newest = entry.path();
        }
    }
    return newest;
}

constexpr const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Where the chunk's base64 text lies in a state file's text; npos when it holds none.
std::pair<std::size_t, std::size_t> ChunkText(const std::string& ttl)
{
    const std::string key = std::string("<") + kLV2StateKeyURI + "> \"\"\"";
    const std::size_t start = ttl.find(key);
    if (start == std::string::npos)
        return {std::string::npos, 0};
    const std::size_t from = start + key.size();
    const std::size_t to = ttl.find("\"\"\"", from);
    return {from, to == std::string::npos ? 0 : to - from};
}

std::vector<std::uint8_t> ReadChunk(const fs::path& stateFile)
{
    const std::string ttl = ReadWholeFile(stateFile.string());
    const auto [from, size] = ChunkText(ttl);
    std::vector<std::uint8_t> bytes;
    if (from == std::string::npos)
        return bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : ttl.substr(from, size))
    {
        const char* digit = std::strchr(kBase64, c);
        if (!digit || c == '\0')
            continue; // line breaks, padding
        bits = (bits << 6) | static_cast<unsigned>(digit - kBase64);
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return bytes;
}

bool WriteChunk(const fs::path& stateFile, const std::vector<std::uint8_t>& bytes)
{
    std::string ttl = ReadWholeFile(stateFile.string());
    const auto [from, size] = ChunkText(ttl);
    if (from == std::string::npos)
        return false;
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const unsigned n = static_cast<unsigned>(bytes[i]) << 16 |
                           (i + 1 < bytes.size() ? static_cast<unsigned>(bytes[i + 1]) << 8 : 0u) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0u);
        text += kBase64[n >> 18 & 63];
        text += kBase64[n >> 12 & 63];
        text += i + 1 < bytes.size() ? kBase64[n >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
    }
    ttl.replace(from, size, text);
    std::ofstream out(stateFile, std::ios::binary | std::ios::trunc);
    out << ttl;
    return static_cast<bool>(out);
}

// Lines of Ardour's output that are warnings or errors about DYX or its messages.
std::vector<std::string> ComplaintsAboutDYX(const std::string& log)
{
    static const std::regex complaint("warning|error|fail|critical", std::regex::icase);
    static const std::regex ours("DYX|quenrith|patch:|dyx\\.so|dyx_ui\\.so|dyx\\.ttl");
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, complaint) && std::regex_search(line, ours))
            lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// The first frame at or after `from` where any channel of a and b differ; `to` when none does.
std::size_t FirstDifference(const Wav& a, const Wav& b, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        for (std::size_t ch = 0; ch < 2; ++ch)
            if (std::memcmp(&a.channels[ch][i], &b.channels[ch][i], sizeof(float)) != 0)
                return i;
    return to;
}

class LV2Ardour : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (FindProgram("ardour7-lua").empty())
            GTEST_SKIP()
                << "ardour7-lua is not installed (Debian package ardour; tools/setup.sh installs it)";
        ASSERT_FALSE(InstalledLV2Path().empty()) << InstallLog();
        ASSERT_FALSE(ToolPath().empty()) << "this tree has no dyx tool";
        ASSERT_FALSE(folder.Path().empty());
        fs::create_directories(folder / "home");
        environment = LV2ToolEnvironment();
        environment.push_back("HOME=" + (folder / "home"));
        environment.push_back("XDG_CONFIG_HOME=" + (folder / "home/.config"));
        environment.push_back("XDG_CACHE_HOME=" + (folder / "home/.cache"));
        environment.push_back("XDG_DATA_HOME=" + (folder / "home/.local/share"));
        // With the sanitizer runtime the module needs preloaded, ardour7-lua does not finish (it
        // hangs, under AddressSanitizer); the optimised tree runs these tests.
        if (const std::string runtime = DYX_SANITIZER_RUNTIME; !runtime.empty())
            GTEST_SKIP() << "Ardour does not run with the sanitizer runtime preloaded";
    }

    // One of Ardour's programs, ended when it runs longer than `limit` (Ardour's tools can hang, see
    // Export); what it printed (stdout and stderr) goes into `out` and into the log.
    ProgramRun Ardour(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::seconds limit)
    {
        const std::string output = folder / ("run-" + std::to_string(++runs) + ".log");
        BackgroundProgram running(program, args, output, environment);
        ProgramRun run;
        const bool ended =
            PollUntil([&] { return !running.Running(); }, limit, std::chrono::milliseconds(20));
        run.status = running.Stop();
        run.out = ReadWholeFile(output);
        if (!ended)
            run.out +=
                "\n[" + program + " still ran after " + std::to_string(limit.count()) + " s and was ended]\n";
        log += run.out;
        return run;
    }

    ProgramRun Lua(const std::string& script, const std::string& file)
    {
        std::ofstream(folder / file) << kLetTheEngineRun << script;
        return Ardour("ardour7-lua", {folder / file}, std::chrono::seconds(90));
    }

    // A session's track bounced with its processing by ardour7-lua (one session per run), read
    // back as one stereo signal; the latency Ardour saw goes into `latency`. Bounced rather than
    // exported: Ardour 7.3's session export (ardour7-export and the Lua export alike) corrupts its own
    // memory on a busy machine, also with no plug-in in the session, while its bounce runs clean.
    bool Bounce(const SessionCase& c, Wav& out, int& latency)
    {
        const ProgramRun run =
            Lua(StartEngine() + BounceSession(folder / c.name, c), std::string("bounce-") + c.name + ".lua");
        EXPECT_EQ(run.status, 0) << run.out;
        const Latencies seen = ReadLatencies(run.out);
        if (seen.plugin != seen.track)
            return false;
        latency = seen.plugin;
        out = Wav{};
        out.sampleRate = kRate;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
        {
            Wav channel;
            if (line.rfind("SOURCE ", 0) != 0 || !ReadWav(line.substr(7), channel) ||
                channel.channels.size() != 1)
                continue;
            out.channels.push_back(channel.channels[0]);
        }
        return out.channels.size() == 2 && out.Frames() == kFrames;
    }

    // Scans, and builds every session in one run of Ardour (a saved session holds DYX at the
    // case's settings); then gives each the signal as its track's region.
    void BuildSessions(const LV2PortLayout& layout, const Wav& signal)
    {
        ASSERT_TRUE(WriteWav(folder / "signal.wav", signal));
        std::string build =
            StartEngine() +
            "for p in ARDOUR.LuaAPI.list_plugins():iter() do\n"
            "  if p.creator == 'Quenrith' then print('PLUGIN ' .. p.unique_id .. ' ' .. p.name) end\n"
            "end\n";
        for (const SessionCase& c : Cases())
            build += BuildSession(folder / c.name, c, layout);
        const ProgramRun built = Lua(build, "build.lua");
        ASSERT_EQ(built.status, 0) << built.out;
        EXPECT_NE(built.out.find(std::string("PLUGIN ") + kLV2StereoURI + " DYX\n"), std::string::npos)
            << built.out;
        EXPECT_NE(built.out.find(std::string("PLUGIN ") + kLV2MonoURI + " DYX Mono\n"), std::string::npos)
            << built.out;
        for (const SessionCase& c : Cases())
        {
            ASSERT_TRUE(WriteSources(folder / c.name, c.name, signal)) << c.name;
        }
    }

    Wav Render(const SessionCase& c)
    {
        std::vector<std::string> args = {"render", "signal.wav", std::string(c.name) + "-dyx.wav", "--quiet",
                                         "--force"};
        for (const Setting& setting : c.settings)
            args.insert(args.end(), {"--set", std::string(names.GetParam(setting.paramIdx)->GetName()) + "=" +
                                                  LuaNumber(setting.value)});
        const ToolRun run = RunTool(args, folder.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        Wav rendered;
        EXPECT_TRUE(ReadWav(folder / (std::string(c.name) + "-dyx.wav"), rendered));
        return rendered;
    }

    const DYXParameterList names;
    TempFolder folder;
    std::vector<std::string> environment;
    std::string log; // everything Ardour's programs printed
    int runs = 0;    // of Ardour's programs, for their output files' names
};

} // namespace

// What a user sees first: Ardour's scan lists both plug-ins under their maker, and Ardour's preset
// list holds every factory preset by name, each setting DYX's controls to the preset's values.
TEST_F(LV2Ardour, ListsBothPlugInsAndLoadsEveryFactoryPresetByName)
{
    const DYX dyx;
    const LV2PortLayout layout(LV2Variant::kStereo, dyx);
    std::ostringstream lua;
    lua << StartEngine()
        << "for p in ARDOUR.LuaAPI.list_plugins():iter() do\n"
           "  if p.creator == 'Quenrith' then print('PLUGIN ' .. p.unique_id) end\n"
           "end\n"
        << "local s = create_session('" << (folder / "presets") << "', 'presets', " << kRate << ")\n"
        << "assert(s, 'no session')\n"
        << "local t = s:new_audio_track(2, 2, nil, 1, 'track', ARDOUR.PresentationInfo.max_order, "
           "ARDOUR.TrackMode.Normal, true):front()\n"
        << "local p = ARDOUR.LuaAPI.new_plugin(s, '" << kLV2StereoURI << "', ARDOUR.PluginType.LV2, '')\n"
        << "assert(not p:isnil(), 'DYX did not load')\n"
        << "t:add_processor_by_index(p, 0, nil, true)\n"
        << "local plugin = p:to_insert():plugin(0)\n";
    for (const FactoryPreset& preset : FactoryPresets())
    {
        lua << "do\n"
            << "  local record = plugin:preset_by_label('" << preset.name << "')\n"
            << "  if record and plugin:load_preset(record) then\n"
            << "    for i = 0, " << kNumParams - 2 << " do\n"
            << "      print('VALUE " << PresetSlug(preset)
            << " ' .. i .. ' ' .. "
               "ARDOUR.LuaAPI.get_processor_param(p, i, true))\n"
            << "    end\n"
            << "  else print('MISSING " << PresetSlug(preset) << "') end\n"
            << "end\n";
    }
    lua << "close_session()\n";
    const ProgramRun run = Lua(lua.str(), "presets.lua");

    EXPECT_NE(run.out.find(std::string("PLUGIN ") + kLV2MonoURI), std::string::npos) << log;
    EXPECT_NE(run.out.find(std::string("PLUGIN ") + kLV2StereoURI), std::string::npos) << log;
    for (const FactoryPreset& preset : FactoryPresets())
    {
        const std::string slug = PresetSlug(preset);
        EXPECT_EQ(run.out.find("MISSING " + slug), std::string::npos)
            << preset.name << " is not in Ardour's list";
        for (int paramIdx = 0; paramIdx < kNumParams; ++paramIdx)
        {
            if (paramIdx == kMeter)
                continue;
            double expected = names.GetParam(paramIdx)->GetDefault();
            for (const PresetValue& value : preset.values)
                if (value.index == paramIdx)
                    expected = value.value;
            const std::regex line("VALUE " + slug + " " + std::to_string(ControlIndex(layout, paramIdx)) +
                                  " (\\S+)");
            std::smatch match;
            ASSERT_TRUE(std::regex_search(run.out, match, line)) << preset.name << " " << paramIdx << "\n"
                                                                 << log;
            // Ardour keeps control values as floats.
            EXPECT_EQ(static_cast<float>(std::stod(match[1].str())), static_cast<float>(expected))
                << preset.name << ": " << names.GetParam(paramIdx)->GetName();
        }
    }
}

// A user's sessions, saved, closed and opened again: Ardour sees Oversampling's latency in the plug-in
// and in the route, every control is as set, and the state chunk comes back.
TEST_F(LV2Ardour, SessionsThroughDYXReopenWithTheirLatencyControlsAndChunk)
{
    const DYX dyx;
    const LV2PortLayout layout(LV2Variant::kStereo, dyx);
    BuildSessions(layout, Signal());
    if (HasFatalFailure())
        return;

    // An editor size and scale put into the saved chunk, which only a restored chunk can bring, is
    // in the chunk saved after reopening.
    const IEditorDelegate::EditorState editor{1000, 300, 1.5f};
    for (const SessionCase& c : Cases())
    {
        std::vector<std::uint8_t> chunk = ReadChunk(NewestStateFile(folder / c.name));
        ASSERT_GE(chunk.size(), 12u) << c.name;
        std::memcpy(chunk.data(), &editor.width, 4);
        std::memcpy(chunk.data() + 4, &editor.height, 4);
        std::memcpy(chunk.data() + 8, &editor.scale, 4);
        ASSERT_TRUE(WriteChunk(NewestStateFile(folder / c.name), chunk)) << c.name;
        ASSERT_EQ(ReadChunk(NewestStateFile(folder / c.name)), chunk);
    }
    for (const SessionCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // One session per run: ardour7-lua does not survive opening a second saved session.
        const ProgramRun reopened =
            Lua(StartEngine() + ReopenSession(folder / c.name, c, ControlIndex(layout, kSidechain) + 1,
                                              ControlIndex(layout, kMix)),
                std::string("reopen-") + c.name + ".lua");
        ASSERT_EQ(reopened.status, 0) << reopened.out << reopened.err;
        std::size_t at = reopened.out.find("LATENCY ");
        ASSERT_NE(at, std::string::npos) << reopened.out;
        const Latencies seen = ReadLatencies(reopened.out);
        EXPECT_EQ(seen.plugin, ExpectedLatency(c));
        EXPECT_EQ(seen.track, ExpectedLatency(c));
        for (int i = 0; i < kNumParams; ++i)
        {
            const IParam& param = *dyx.GetParam(i);
            if (param.GetKind() == kParamKindNone)
                continue;
            double expected = param.GetDefault();
            for (const Setting& s : c.settings)
                if (s.paramIdx == i)
                    expected = s.value;
            const std::string key = "PARAM " + std::to_string(ControlIndex(layout, i)) + " ";
            const std::size_t line = reopened.out.find(key, at);
            ASSERT_NE(line, std::string::npos) << key;
            EXPECT_FLOAT_EQ(std::stof(reopened.out.substr(line + key.size())), static_cast<float>(expected))
                << param.GetName();
        }

        // Saved after reopening, with Mix moved: the restored chunk's editor block, the settings.
        const std::vector<std::uint8_t> chunk = ReadChunk(NewestStateFile(folder / c.name));
        IEditorDelegate::EditorState stored;
        std::memcpy(&stored.width, chunk.data(), 4);
        std::memcpy(&stored.height, chunk.data() + 4, 4);
        std::memcpy(&stored.scale, chunk.data() + 8, 4);
        EXPECT_EQ(stored.width, editor.width);
        EXPECT_EQ(stored.height, editor.height);
        EXPECT_EQ(stored.scale, editor.scale);
        const std::vector<double> values = ChunkValues(chunk);
        ASSERT_EQ(values.size(), static_cast<std::size_t>(kNumParams));
        for (const Setting& s : c.settings)
            EXPECT_EQ(values[static_cast<std::size_t>(s.paramIdx)], s.paramIdx == kMix ? 50. : s.value)
                << dyx.GetParam(s.paramIdx)->GetName();
        EXPECT_EQ(values[kMix], 50.);
    }

    // Ardour said nothing about DYX, in any of its runs.
    EXPECT_EQ(Joined(ComplaintsAboutDYX(log)), "");
}

// What Ardour's generic view of DYX shows while a session plays: the gain reduction and the levels
// in dB, read by their ports' symbols, under their names.
TEST_F(LV2Ardour, PlayingTheGenericViewShowsGainReductionAndLevelsInDb)
{
    const DYX dyx;
    const LV2PortLayout layout(LV2Variant::kStereo, dyx);
    BuildSessions(layout, Signal());
    if (HasFatalFailure())
        return;
    const SessionCase& c = Cases().front();
    const ProgramRun played =
        Lua(StartEngine() + PlayAndReadOutputs(folder / c.name, c, layout,
                                               {"gain_reduction", "input_level", "output_level", "meter"}),
            "play.lua");
    ASSERT_EQ(played.status, 0) << played.out;
    std::map<std::string, std::pair<std::string, float>> readings;
    std::istringstream lines(played.out);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("READING ", 0) != 0)
            continue;
        const std::size_t symbolEnd = line.find(' ', 8);
        const std::size_t bar = line.rfind('|');
        ASSERT_NE(bar, std::string::npos) << line;
        readings[line.substr(8, symbolEnd - 8)] = {line.substr(symbolEnd + 1, bar - symbolEnd - 1),
                                                   std::stof(line.substr(bar + 1))};
    }
    ASSERT_EQ(readings.size(), 4u) << played.out;
    EXPECT_EQ(readings["gain_reduction"].first, "Gain Reduction");
    EXPECT_EQ(readings["input_level"].first, "Input Level");
    EXPECT_EQ(readings["output_level"].first, "Output Level");
    // The signal peaks at about -5 dBFS there, 30 dB of Input makes DYX work hard, and the needle
    // shows as much.
    EXPECT_LT(readings["gain_reduction"].second, -6.f);
    EXPECT_GE(readings["gain_reduction"].second, -60.f);
    EXPECT_GT(readings["input_level"].second, -12.f);
    EXPECT_LT(readings["input_level"].second, 0.f);
    EXPECT_GT(readings["output_level"].second, -40.f);
    EXPECT_LT(readings["output_level"].second, readings["input_level"].second);
    EXPECT_LT(readings["meter"].second, 0.7f);
    EXPECT_EQ(Joined(ComplaintsAboutDYX(log)), "");
}

// A user's sessions bounced with their processing: they sound as `dyx render` makes the signal
// sound, bit for bit from the signal's first frame, in time (Ardour sees Oversampling's latency and
// takes it out), also with Ardour's plug-in enable switched by automation during the bounce. (In
// the silence before it DYX's output is its tiny anti-denormal offset, whose phase depends on how
// long Ardour's engine ran DYX before the bounce.)
TEST_F(LV2Ardour, SessionsThroughDYXBounceAsDyxRenders)
{
    const DYX dyx;
    const LV2PortLayout layout(LV2Variant::kStereo, dyx);
    const Wav signal = Signal();
    BuildSessions(layout, signal);
    if (HasFatalFailure())
        return;

    for (const SessionCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        Wav bounced;
        int latency = -1;
        ASSERT_TRUE(Bounce(c, bounced, latency)) << log;
        EXPECT_EQ(latency, ExpectedLatency(c));
        const Wav rendered = Render(c);
        ASSERT_EQ(rendered.Frames(), kFrames);
        const std::size_t end = kFrames;
        if (c.offAt == 0)
        {
            EXPECT_EQ(FirstDifference(bounced, rendered, kLeadIn, end), end);
            continue;
        }
        // Switched off and on by Ardour (automation is placed on its own grid, so the switches
        // are looked for near the frames asked): the processed signal up to the switch; after the
        // 10 ms fade exactly the input, in time (Ardour takes the 64 frames out, and the fade's
        // dry signal is delayed by them); after the fade back the processed signal again.
        const std::size_t fade = static_cast<std::size_t>(std::lround(0.010 * kRate));
        const std::size_t off = FirstDifference(bounced, rendered, kLeadIn, end);
        EXPECT_LT(std::max(off, c.offAt) - std::min(off, c.offAt), 1024u) << off;
        const std::size_t on = FirstDifference(bounced, signal, off + fade, end);
        EXPECT_LT(std::max(on, c.onAt) - std::min(on, c.onAt), 1024u) << on;
        EXPECT_EQ(FirstDifference(bounced, rendered, on + fade, end), end);
        // And never a step larger than the signal's own.
        const float own = std::max(LargestStep(rendered.channels, kLeadIn, end),
                                   LargestStep(signal.channels, kLeadIn, end));
        EXPECT_LE(LargestStep(bounced.channels, kLeadIn, end), own);
    }

    // Ardour said nothing about DYX, in any of its runs.
    EXPECT_EQ(Joined(ComplaintsAboutDYX(log)), "");
}

} // namespace dyx::test
