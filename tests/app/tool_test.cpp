// The dyx tool run as a user runs it: its files are checked against the plug-in driven directly,
// sample for sample.

#include "plugin/DYX.h"
#include "tests/support/PluginDriver.h"
#include "tests/support/TestSignals.h"
#include "tests/support/ToolFolderTest.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

// Runs the tool in a temporary folder with real command lines and checks its exit status, its
// printed text and the files it leaves. For renders, the expected samples come from Reference,
// which feeds the same input and settings straight into the plug-in and applies the tool's latency
// handling by hand, so both sides must agree on block size, latency and side-chain. Larger groups
// of cases sit in tables, each row giving the arguments and what must come out; messages are
// matched as substrings. Input files are written by the test that needs them, before the tool is
// started.
constexpr int kRate = 44100;

// A second of programme that the compressor has work on: a 220 Hz tone swelling from quiet to
// loud, with a louder burst in its middle; the right channel differs from the left.
Wav Programme(int channels, int frames = kRate, int rate = kRate)
{
    Wav wav;
    wav.sampleRate = rate;
    wav.channels = SwellingTones(channels, frames, rate, {0.6, 0.4, 0.55});
    return wav;
}

// A side-chain signal unlike the programme: a 1 kHz tone in bursts.
Wav Pulses(int channels, int frames)
{
    Wav wav;
    // The factors are 0.7 for the first channel and 0.4 for the second, so a stereo file has two
    // unlike channels, and a tool that fed just one of them instead of their average would not
    // match.
    for (int c = 0; c < channels; ++c)
        wav.channels.push_back(GatedSine(1000., 0.7 - 0.3 * c, 4000, frames, kRate));
    return wav;
}

// The side-chain as the host hands it over: the channels' average, then silence.
std::vector<double> SidechainAsFed(const Wav& file, std::size_t frames)
{
    // Starting from zeros gives the silence after a short file: 20000 frames of side-chain under
    // 44100 fed frames leave the last 24100 at zero. A file longer than `frames` is cut by the
    // loop's first condition.
    std::vector<double> mono(frames, 0.);
    for (std::size_t i = 0; i < frames && i < file.Frames(); ++i)
    {
        double sum = 0.;
        for (const auto& channel : file.channels)
            sum += channel[i];
        // The sum is made in double and rounded once to 32 bits. Results are compared bit for bit,
        // so leaving out this rounding could shift the compressor's detector enough to fail the
        // comparison.
        mono[i] = static_cast<float>(sum / static_cast<double>(file.channels.size()));
    }
    return mono;
}

// One parameter as the driver takes it: its index in the plug-in and its plain value, not a
// normalised one. A Ratio of 2 is the step shown as 8:1.
struct Setting
{
    int index;
    double value;
};

// What a host plays: the plug-in's 32-bit output for the input followed by `latency` frames of
// silence, without its first `latency` frames (none dropped for a raw render).
Wav Reference(const Wav& in, const std::vector<Setting>& settings, int latency, bool raw, int block,
              const Wav* sidechain = nullptr)
{
    // A new driver for each call, so no signal or setting is carried over from an earlier render;
    // parameters missing from `settings` stay as the driver starts them.
    PluginDriver driver(in.sampleRate);
    for (const Setting& s : settings)
        driver.Set(s.index, s.value);
    const std::size_t frames = in.Frames();
    // The silent tail pushes the delayed end of the signal out of the plug-in: 44100 frames at a
    // latency of 64 feed 44164. A raw render gets no tail and so loses its last 64 frames of
    // signal.
    const std::size_t fed = frames + (raw ? 0 : static_cast<std::size_t>(latency));
    // Both inputs start as zeros, which supplies the tail and also a silent right channel for a
    // mono file. For mono, just the left output is kept below.
    std::vector<double> left(fed, 0.), right(fed, 0.);
    for (std::size_t i = 0; i < frames; ++i)
    {
        left[i] = in.channels[0][i];
        if (in.channels.size() > 1)
            right[i] = in.channels[1][i];
    }
    // An empty vector tells the driver that there is no side-chain. With a file, the signal is
    // made as long as everything fed, tail included.
    const std::vector<double> sc = sidechain ? SidechainAsFed(*sidechain, fed) : std::vector<double>();
    const PluginDriver::Output out = driver.Render(left, right, block, sc);

    Wav expected;
    expected.sampleRate = in.sampleRate;
    expected.channels.assign(in.channels.size(), std::vector<float>(frames));
    // The highest index read is skip + frames - 1, which is the last fed frame, so the output is
    // long enough whether or not the latency is dropped.
    const std::size_t skip = raw ? 0 : static_cast<std::size_t>(latency);
    for (std::size_t i = 0; i < frames; ++i)
    {
        expected.channels[0][i] = static_cast<float>(out.left[skip + i]);
        if (in.channels.size() > 1)
            expected.channels[1][i] = static_cast<float>(out.right[skip + i]);
    }
    return expected;
}

// Bit for bit: the float file must hold exactly the plug-in's 32-bit samples.
void ExpectSameSamples(const Wav& actual, const Wav& expected)
{
    // The sizes must be settled first, since the loops index both files by the expected shape. A
    // failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_EQ(actual.channels.size(), expected.channels.size());
    ASSERT_EQ(actual.Frames(), expected.Frames());
    // The bytes are compared rather than the values, so 0 and -0 count as different, and a NaN
    // matches a NaN of the same bits.
    for (std::size_t c = 0; c < expected.channels.size(); ++c)
        for (std::size_t i = 0; i < expected.Frames(); ++i)
            if (std::memcmp(&actual.channels[c][i], &expected.channels[c][i], sizeof(float)) != 0)
            {
                ADD_FAILURE() << "channel " << c << " frame " << i << ": " << actual.channels[c][i]
                              << " instead of " << expected.channels[c][i];
                // One report is enough: after a misalignment nearly all later frames would differ
                // too and flood the log.
                return;
            }
}

// The shared fixture. GoogleTest names a suite after the word written in TEST_F, so the aliases
// further down give separate suite names over this one class.
class ToolTest : public ToolFolderTest
{
};

// Each row says the same thing twice: `args` for the tool, and `settings`, `raw` and `block` for
// Reference. They must be changed together; a row without --block needs 512 here, the tool's
// default.
struct RenderCase
{
    const char* name;
    int channels;
    std::vector<std::string> args; // after IN OUT
    std::vector<Setting> settings; // what the arguments mean
    // This is the latency the tool prints, also for a raw render, where it is reported but not
    // removed.
    int latency;                   // what the plug-in must report
    bool raw;
    int block;
    int sidechainChannels; // 0: no side-chain file
    int sidechainFrames;
};

// The same four settings for the driver and for the command line. The arguments mix the accepted
// spellings on purpose: a name with a number, a name with a value's text, and an index (2 is
// Attack). Oversampling is what brings the latency of 64. Both must stay above the table of render
// cases, which copies from them while the file's globals are initialised in order.
const std::vector<Setting> kSquash = {{kInput, 30.}, {kRatio, 2.}, {kAttack, 0.1}, {kOversampling, 1.}};
const std::vector<std::string> kSquashArgs = {"--set", "input=30", "--set", "Ratio=8:1",
                                              "--set", "2=0.1",    "--set", "Oversampling=Oversampling On"};

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    // `a` is a copy, so the shared argument lists stay unchanged however often they are extended.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The block lengths are chosen around the latency of 64: at 17 the dropped frames end 13 frames
// into the fourth block, at 64 exactly on a block's edge, at 100 inside the first one. The
// side-chain rows cover both ends: 20000 frames stop before the input does, while 49100 run past
// the 44164 that are fed.
const RenderCase kRenderCases[] = {
    {"StereoDefaults", 2, {}, {}, 0, false, 512, 0, 0},
    {"StereoOversampledCompensated", 2, kSquashArgs, kSquash, 64, false, 512, 0, 0},
    {"StereoOversampledRaw", 2, Plus(kSquashArgs, {"--raw"}), kSquash, 64, true, 512, 0, 0},
    {"SingleFrameBlocks", 2, Plus(kSquashArgs, {"--block", "1"}), kSquash, 64, false, 1, 0, 0},
    {"BlocksShorterThanLatency", 2, Plus(kSquashArgs, {"--block", "17"}), kSquash, 64, false, 17, 0, 0},
    {"BlocksOfLatencyLength", 2, Plus(kSquashArgs, {"--block", "64"}), kSquash, 64, false, 64, 0, 0},
    {"UnevenBlocks", 2, Plus(kSquashArgs, {"--block", "100"}), kSquash, 64, false, 100, 0, 0},
    {"BlocksLongerThanFramework", 2, Plus(kSquashArgs, {"--block", "4096"}), kSquash, 64, false, 4096, 0, 0},
    {"MonoOversampled", 1, Plus(kSquashArgs, {"--block", "256"}), kSquash, 64, false, 256, 0, 0},
    {"MonoBaseRateRaw",
     1,
     {"--set", "Input=24", "--set", "Release=27", "--raw"},
     {{kInput, 24.}, {kRelease, 27.}},
     0,
     true,
     512,
     0,
     0},
    {"BypassedChainHasNoLatency",
     2,
     Plus(kSquashArgs, {"--set", "bypass=0"}),
     {{kInput, 30.}, {kRatio, 2.}, {kAttack, 0.1}, {kOversampling, 1.}, {kBypass, 0.}},
     0,
     false,
     512,
     0,
     0},
    {"ShortMonoSidechain",
     2,
     {"--set", "Sidechain=1", "--set", "Input=40", "--sidechain", "sc.wav"},
     {{kSidechain, 1.}, {kInput, 40.}},
     0,
     false,
     512,
     1,
     20000},
    {"StereoSidechainOnMonoInputOversampled",
     1,
     Plus(kSquashArgs, {"--set", "Sidechain=1", "--sidechain", "sc.wav", "--block", "50"}),
     {{kInput, 30.}, {kRatio, 2.}, {kAttack, 0.1}, {kOversampling, 1.}, {kSidechain, 1.}},
     64,
     false,
     50,
     2,
     kRate + 5000},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure,
// instead of a dump of the struct's bytes.
void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderMatchesPlugin : public ToolTest, public ::testing::WithParamInterface<RenderCase>
{
};

// Writes the inputs, renders them with the tool, then compares its file with what Reference makes
// from the same samples in memory.
TEST_P(RenderMatchesPlugin, SampleForSample)
{
    const RenderCase& c = GetParam();
    const Wav in = Programme(c.channels);
    Write("in.wav", in);
    // Declared outside the branch because Reference gets a pointer to it further down; it stays
    // empty when the case has no side-chain.
    Wav sidechain;
    if (c.sidechainChannels > 0)
    {
        sidechain = Pulses(c.sidechainChannels, c.sidechainFrames);
        Write("sc.wav", sidechain);
    }

    const ToolRun run = Run(Plus({"render", "in.wav", "out.wav"}, c.args));
    // Checked with ASSERT, since after a failed run there may be no output to read and the message
    // in `err` is what explains it.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("latency " + std::to_string(c.latency) + " samples"), std::string::npos)
        << run.out;

    const Wav expected =
        Reference(in, c.settings, c.latency, c.raw, c.block, c.sidechainChannels > 0 ? &sidechain : nullptr);
    const Wav out = Read("out.wav");
    EXPECT_EQ(out.sampleRate, kRate);
    // Without --format the tool writes 32-bit samples; the exact comparison below depends on that.
    EXPECT_EQ(out.bitsPerSample, 32);
    ExpectSameSamples(out, expected);
}

// The names become part of the test names, so within a table they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AppRender, RenderMatchesPlugin, ::testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

using AppRender = ToolTest;

TEST_F(AppRender, CompensationChangesOnlyTheAlignment)
{
    Write("in.wav", Programme(2));
    ASSERT_EQ(Run(Plus({"render", "in.wav", "aligned.wav"}, kSquashArgs)).status, 0);
    ASSERT_EQ(Run(Plus({"render", "in.wav", "raw.wav", "--raw"}, kSquashArgs)).status, 0);
    const Wav aligned = Read("aligned.wav");
    const Wav raw = Read("raw.wav");
    ASSERT_EQ(aligned.Frames(), raw.Frames());
    // Aligned frame i is raw frame i + 64. The last 64 aligned frames come from the silent tail
    // and have no partner in the raw file. Adding on the left avoids an unsigned subtraction that
    // would wrap for a file shorter than 64 frames.
    for (std::size_t i = 0; i + 64 < raw.Frames(); ++i)
        ASSERT_EQ(aligned.channels[1][i], raw.channels[1][i + 64]) << "frame " << i;
}

TEST_F(AppRender, ValuesOutsideTheRangeAreLimitedWithAWarning)
{
    const Wav in = Programme(2);
    Write("in.wav", in);
    // Two different corrections: 90 lies above Input's range and becomes 60, while 1.6 is in range
    // but between steps and goes to the nearest, 2. The lower-case `ratio` shows that case does
    // not matter in names.
    const ToolRun run = Run({"render", "in.wav", "out.wav", "--set", "Input=90", "--set", "ratio=1.6"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Input takes 0 dB to 60 dB; limited to 60 dB"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("snapped to 2 (8:1)"), std::string::npos) << run.err;
    // The reference uses the corrected values, which proves that the warning describes what was
    // really rendered.
    ExpectSameSamples(Read("out.wav"), Reference(in, {{kInput, 60.}, {kRatio, 2.}}, 0, false, 512));
}

TEST_F(AppRender, OptionsMayComeBeforeTheFiles)
{
    const Wav in = Programme(1);
    Write("in.wav", in);
    const ToolRun run = Run({"render", "--set", "Input=30", "--set", "Ratio=12:1", "in.wav", "out.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The text 12:1 is the fourth step of Ratio, hence the value 3.
    ExpectSameSamples(Read("out.wav"), Reference(in, {{kInput, 30.}, {kRatio, 3.}}, 0, false, 512));
}

TEST_F(AppRender, IntegerFormatsClipAndCountTheClippedSamples)
{
    const Wav in = Programme(2);
    Write("in.wav", in);
    const ToolRun run = Run({"render", "in.wav", "out.wav", "--set", "Output=30", "--format", "pcm16"});
    ASSERT_EQ(run.status, 0) << run.err;

    const Wav expected = Reference(in, {{kOutput, 30.}}, 0, false, 512);
    // Counts over both channels, as the tool's figure does. A sample at exactly 1 or -1 still fits
    // and is not counted.
    int beyond = 0;
    for (const auto& channel : expected.channels)
        for (float x : channel)
            beyond += (x > 1.f || x < -1.f) ? 1 : 0;
    // If nothing went beyond full scale, the test would pass without exercising the clipping.
    ASSERT_GT(beyond, 0);
    EXPECT_NE(run.err.find(std::to_string(beyond) + " samples clipped"), std::string::npos) << run.err;

    const Wav out = Read("out.wav");
    EXPECT_EQ(out.bitsPerSample, 16);
    ASSERT_EQ(out.Frames(), in.Frames());
    for (std::size_t i = 0; i < out.Frames(); ++i)
    {
        // The reference is clipped in the same way before comparing; otherwise each sample beyond
        // full scale would differ by its overshoot.
        const float want = std::fmax(-1.f, std::fmin(1.f, expected.channels[0][i]));
        // One and a half 16-bit steps: half a step for rounding and a whole one because +1 has no
        // 16-bit code, the highest being 32767 / 32768.
        ASSERT_NEAR(out.channels[0][i], want, 1.5 / 32768.) << "frame " << i;
    }
}

TEST_F(AppRender, SidechainIgnoredWhileTheParameterIsOffIsWarnedAbout)
{
    const Wav in = Programme(2);
    Write("in.wav", in);
    // The file is given but the parameter is left off, so the run must warn and still render as
    // though there were no side-chain; the reference below therefore gets none.
    Write("sc.wav", Pulses(1, 1000));
    const ToolRun run = Run({"render", "in.wav", "out.wav", "--sidechain", "sc.wav", "--set", "Input=30"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the Sidechain parameter is 0"), std::string::npos) << run.err;
    ExpectSameSamples(Read("out.wav"), Reference(in, {{kInput, 30.}}, 0, false, 512));
}

TEST_F(AppRender, QuietPrintsNothing)
{
    Write("in.wav", Programme(2));
    Write("sc.wav", Pulses(1, 1000));
    // The arguments are ones that bring a side-chain warning, so this shows that --quiet silences
    // warnings as well as the normal report.
    const ToolRun run = Run({"render", "in.wav", "out.wav", "--sidechain", "sc.wav", "--quiet"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST_F(AppRender, MeterLogHasARowPerBlock)
{
    Write("in.wav", Programme(2, 10000));
    const ToolRun run =
        Run(Plus({"render", "in.wav", "out.wav", "--meter", "meter.csv", "--block", "1000"}, kSquashArgs));
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream csv(folder / "meter.csv");
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    EXPECT_EQ(line, "block_start_frame,time_s,reading,gain_reduction_db");
    // 10000 frames and 64 of latency tail in blocks of 1000: 11 blocks.
    int rows = 0;
    double strongest = 0.;
    while (std::getline(csv, line))
    {
        long long frame = 0;
        double seconds = 0., reading = 0., reduction = 0.;
        // All four fields must parse, otherwise the checks below would look at the zeros the
        // variables start with.
        ASSERT_EQ(std::sscanf(line.c_str(), "%lld,%lf,%lf,%lf", &frame, &seconds, &reading, &reduction), 4)
            << line;
        // Rows count fed frames and are not shifted by the latency. The eleventh starts at 10000,
        // just past the input, and covers the 64 frames of tail.
        EXPECT_EQ(frame, rows * 1000LL);
        EXPECT_DOUBLE_EQ(seconds, frame / 44100.);
        EXPECT_GT(reading, 0.);
        EXPECT_LE(reduction, 0.);
        // Reductions are zero or negative, so the strongest is the minimum.
        strongest = std::min(strongest, reduction);
        ++rows;
    }
    EXPECT_EQ(rows, 11);
    EXPECT_LT(strongest, -3.); // Input 30 dB at 8:1 on a tone near full scale
}

TEST_F(AppRender, PlotIsAPng)
{
    Write("in.wav", Programme(2));
    ASSERT_EQ(Run(Plus({"render", "in.wav", "out.wav", "--plot", "gr.png"}, kSquashArgs)).status, 0);
    std::ifstream png(folder / "gr.png", std::ios::binary);
    // 24 bytes reach just far enough: the 8-byte signature, the first chunk's length and type at 8
    // and 12, then the width at 16 and the height at 20.
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    // A file shorter than 24 bytes sets the stream's fail bit and stops here, before the zeros in
    // `header` could be taken for content.
    ASSERT_TRUE(png);
    EXPECT_EQ(std::memcmp(header, "\x89PNG\r\n\x1a\n", 8), 0);
    // PNG stores its numbers with the high byte first. A width of 1200 is the bytes 0, 0, 4, 176,
    // and 4 * 256 + 176 gives 1200 again.
    const auto width = (header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19];
    const auto height = (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
    EXPECT_EQ(width, 1200);
    EXPECT_EQ(height, 720);
}

TEST_F(AppRender, EmptyInputGivesAnEmptyOutput)
{
    // With no frames the plug-in still has a latency of 64, and none of that tail may reach the
    // file.
    Write("in.wav", Programme(2, 0));
    const ToolRun run = Run(Plus({"render", "in.wav", "out.wav"}, kSquashArgs));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Read("out.wav").Frames(), 0u);
}

TEST_F(AppRender, InputShorterThanTheLatencyKeepsItsLength)
{
    // 10 frames and 64 of tail make 74 fed frames. In blocks of 4 the first 16 blocks are dropped
    // whole, and the output is taken entirely from the tail.
    const Wav in = Programme(2, 10);
    Write("in.wav", in);
    ASSERT_EQ(Run(Plus({"render", "in.wav", "out.wav", "--block", "4"}, kSquashArgs)).status, 0);
    ExpectSameSamples(Read("out.wav"), Reference(in, kSquash, 64, false, 4));
}

using AppPreset = ToolTest;

TEST_F(AppPreset, SavedStateRendersTheSame)
{
    Write("in.wav", Programme(2));
    ASSERT_EQ(Run(Plus({"render", "in.wav", "first.wav", "--save-state", "p.dyxstate"}, kSquashArgs)).status,
              0);
    // The second run gets no --set at all, so each setting that matters has to come out of the
    // preset.
    ASSERT_EQ(Run({"render", "in.wav", "second.wav", "--state", "p.dyxstate"}).status, 0);
    ExpectSameSamples(Read("second.wav"), Read("first.wav"));
}

TEST_F(AppPreset, SetValuesApplyAfterTheState)
{
    const Wav in = Programme(2);
    Write("in.wav", in);
    ASSERT_EQ(Run(Plus({"render", "in.wav", "a.wav", "--save-state", "p.dyxstate"}, kSquashArgs)).status, 0);
    // Input is in the preset as 30 and is set again to 12, while the other three come from the
    // preset alone. The second preset is saved in the same run to show that it holds the values in
    // use, not those loaded.
    const ToolRun run = Run({"render", "in.wav", "b.wav", "--state", "p.dyxstate", "--set", "Input=12",
                             "--save-state", "q.dyxstate"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectSameSamples(
        Read("b.wav"),
        Reference(in, {{kInput, 12.}, {kRatio, 2.}, {kAttack, 0.1}, {kOversampling, 1.}}, 64, false, 512));

    // Reads the new preset back through the tool: 12 dB is the overriding value, the other texts
    // are those carried over from the first preset.
    const ToolRun state = Run({"state", "q.dyxstate"});
    ASSERT_EQ(state.status, 0) << state.err;
    EXPECT_NE(state.out.find("a complete DYX preset"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("12 dB"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("8:1"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("Oversampling On"), std::string::npos) << state.out;
}

TEST_F(AppPreset, PresetHoldsTheChunkBytes)
{
    Write("in.wav", Programme(1, 100));
    ASSERT_EQ(
        Run({"render", "in.wav", "out.wav", "--set", "Mid Gain=-3.5", "--save-state", "p.dyxstate"}).status,
        0);
    std::ifstream preset(folder / "p.dyxstate", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(preset)), std::istreambuf_iterator<char>());
    // 12 bytes of editor block and 15 values of 8 bytes: 12 + 15 * 8 = 132. Parameter k starts at
    // byte 12 + 8 * k.
    ASSERT_EQ(bytes.size(), 132u);
    double midGain = 0.;
    // Copied rather than read through a pointer, because an offset of 12 + 8 * k is never a
    // multiple of 8 and so may not suit a double.
    std::memcpy(&midGain, bytes.data() + 12 + 8 * kMidGain, 8); // little-endian, as this machine
    EXPECT_EQ(midGain, -3.5);
    double bypass = 0.;
    std::memcpy(&bypass, bytes.data() + 12 + 8 * kBypass, 8);
    // Not set on the command line, so this is the default, and 1 means the chain is working; the
    // bypassed render case sets 0.
    EXPECT_EQ(bypass, 1.);
}

// `size` is the length to which a complete preset is cut or padded, and `message` is text that
// must appear in the tool's description of it.
struct StateCase
{
    const char* name;
    std::size_t size;
    const char* message;
};

// The sizes fall on either side of the layout's borders: 5 lies inside the 12-byte editor block,
// 20 ends exactly after parameter 0, and 130 lacks two bytes of the last value, which starts at
// 124. The newline ending that row's message pins that nothing follows the 0.
const StateCase kStateCases[] = {
    {"Complete", 132, "132 bytes, a complete DYX preset"},
    {"ShorterThanTheEditorBlock", 5,
     "short: 5 of 132 bytes; the editor block is incomplete and parameters 0..14 would keep their current "
     "values"},
    {"EndsAfterTheFirstValue", 20,
     "short: 20 of 132 bytes; parameter 1 (Output) would be set to 0 dB and parameters 2..14 would keep "
     "their current "
     "values"},
    {"EndsInsideTheLastValue", 130, "short: 130 of 132 bytes; parameter 14 (Sidechain) would be set to 0\n"},
    {"Long", 140, "long: 140 of 132 bytes; the last 8 bytes would be ignored"},
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class StateDescribesPreset : public ToolTest, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(StateDescribesPreset, SaysWhatARestoreDoes)
{
    Write("in.wav", Programme(1, 100));
    ASSERT_EQ(Run({"render", "in.wav", "out.wav", "--save-state", "full.dyxstate"}).status, 0);
    std::ifstream full(folder / "full.dyxstate", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(full)), std::istreambuf_iterator<char>());
    // Cuts the complete preset or pads it with zero bytes; 140 adds 8 of them.
    bytes.resize(GetParam().size, 0);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the tool opens it.
    std::ofstream(folder / "p.dyxstate", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const ToolRun run = Run({"state", "p.dyxstate"});
    // A preset of the wrong length is described, not refused, so the status stays 0 for every row.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(GetParam().message), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Highpass Filter"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(AppState, StateDescribesPreset, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppPreset, ForeignFileIsNamedAsSuch)
{
    // 200 stereo frames make a file well above 132 bytes, so it is reported as too long as well as
    // foreign.
    Write("in.wav", Programme(2, 200));
    const ToolRun run = Run({"state", "in.wav"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("long: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("foreign: the editor block reads"), std::string::npos) << run.out;

    // Rendering with such a file also goes through; the finding moves to stderr, where render puts
    // its warnings.
    const ToolRun render = Run({"render", "in.wav", "out.wav", "--state", "in.wav"});
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_NE(render.err.find("foreign:"), std::string::npos) << render.err;
}

using AppDemo = ToolTest;

TEST_F(AppDemo, WritesItsFourFilesAndRunsAgain)
{
    // The second round finds the folder and its files already there and must succeed without
    // --force, which render would ask for.
    for (int run = 0; run < 2; ++run)
    {
        const ToolRun demo = Run({"demo", "show"});
        ASSERT_EQ(demo.status, 0) << demo.err;
        EXPECT_NE(demo.out.find("latency 64 samples (compensated)"), std::string::npos) << demo.out;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "show"))
        files.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with a sorted list.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"gain-reduction.png", "input.wav", "output.wav", "preset.dyxstate"}));

    const Wav in = Read("show/input.wav");
    EXPECT_EQ(in.channels.size(), 2u);
    EXPECT_EQ(in.Frames(), 8u * 44100u);
    // The preset reproduces the demo's output from its input.
    ASSERT_EQ(Run({"render", "show/input.wav", "again.wav", "--state", "show/preset.dyxstate"}).status, 0);
    ExpectSameSamples(Read("again.wav"), Read("show/output.wav"));
}

TEST_F(AppDemo, EveryCommandHasHelp)
{
    for (const char* command : {"render", "demo", "state", "params"})
    {
        const ToolRun run = Run({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find(command), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("--help"), std::string::npos) << run.out;
    }
}

// `status` is 2 where the command line itself is refused, including a clash with an existing
// output, and 1 where a file cannot be read, created or used.
struct ErrorCase
{
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
};

// The file names refer to what the test below writes first. `./in.wav` spells the input
// differently, so comparing the texts would not catch it. Index 10 is refused although it lies
// inside the list, because it is the meter's slot; 15 is the first one past the end.
const ErrorCase kErrorCases[] = {
    {"OutputIsTheInput",
     {"render", "in.wav", "./in.wav"},
     2,
     "OUT ./in.wav: is the IN file; refusing to overwrite it"},
    {"OutputExists",
     {"render", "in.wav", "taken.wav"},
     2,
     "OUT taken.wav: exists; add --force to overwrite it"},
    {"MeterOverTheInput",
     {"render", "in.wav", "out.wav", "--meter", "in.wav"},
     2,
     "--meter in.wav: is the IN file"},
    {"SaveStateOverTheState",
     {"render", "in.wav", "out.wav", "--state", "p.dyxstate", "--save-state", "p.dyxstate"},
     2,
     "--save-state p.dyxstate: is the --state file"},
    {"TwoOutputsOneFile",
     {"render", "in.wav", "out.wav", "--meter", "x", "--plot", "x"},
     2,
     "--plot x: is also the --meter file; give each output its own name"},
    {"MissingInput", {"render", "missing.wav", "out.wav"}, 1, "IN missing.wav: cannot read as audio"},
    {"InputIsNotAudio", {"render", "notes.txt", "out.wav"}, 1, "IN notes.txt: cannot read as audio"},
    {"EmptyInputName", {"render", "", "out.wav"}, 2, "IN: the file name is empty"},
    {"EmptyOutputName", {"render", "in.wav", ""}, 2, "OUT: the file name is empty"},
    {"EmptySidechainName",
     {"render", "in.wav", "out.wav", "--sidechain", ""},
     2,
     "--sidechain: the file name is empty"},
    {"EmptyStateName", {"render", "in.wav", "out.wav", "--state", ""}, 2, "--state: the file name is empty"},
    {"EmptyMeterName", {"render", "in.wav", "out.wav", "--meter", ""}, 2, "--meter: the file name is empty"},
    {"EmptyStateFileName", {"state", ""}, 2, "FILE: the file name is empty"},
    {"SidechainIsNotAudio",
     {"render", "in.wav", "out.wav", "--sidechain", "notes.txt"},
     1,
     "--sidechain notes.txt: cannot read as audio"},
    {"ThreeChannels",
     {"render", "three.wav", "out.wav"},
     1,
     "IN three.wav: 3 channels; DYX takes mono or stereo"},
    {"RateTooLow", {"render", "16k.wav", "out.wav"}, 1, "IN 16k.wav: sample rate 16000 Hz is below 22050 Hz"},
    {"RateTooHigh",
     {"render", "800k.wav", "out.wav"},
     1,
     "IN 800k.wav: sample rate 800000 Hz is above 768000 Hz"},
    {"SidechainRate",
     {"render", "in.wav", "out.wav", "--sidechain", "48k.wav"},
     1,
     "--sidechain 48k.wav: sample rate 48000 Hz differs from in.wav's 44100 Hz"},
    {"MissingSidechain",
     {"render", "in.wav", "out.wav", "--sidechain", "nope.wav"},
     1,
     "--sidechain nope.wav: cannot read"},
    {"MissingState",
     {"render", "in.wav", "out.wav", "--state", "nope.dyxstate"},
     1,
     "--state nope.dyxstate: cannot open"},
    {"UnknownParameter",
     {"render", "in.wav", "out.wav", "--set", "Treble=3"},
     2,
     "--set Treble=3: no parameter \"Treble\"; valid names (or their indices from dyx params): Input, "
     "Output, Attack, "
     "Release, Ratio, Highpass Filter, Mix, Mid Freq, Mid Gain, High Frequency, Bypass, Interstage, "
     "Oversampling, "
     "Sidechain"},
    {"MeterSlotIsNoParameter", {"render", "in.wav", "out.wav", "--set", "10=1"}, 2, "no parameter \"10\""},
    {"IndexBeyondTheList", {"render", "in.wav", "out.wav", "--set", "15=1"}, 2, "no parameter \"15\""},
    {"UnreadableValue",
     {"render", "in.wav", "out.wav", "--set", "Ratio=fast"},
     2,
     "--set Ratio=fast: \"fast\" is not a value of Ratio; give a number from 0 to 3 or one of \"2:1\", "
     "\"4:1\", "
     "\"8:1\", \"12:1\""},
    {"NotANumber",
     {"render", "in.wav", "out.wav", "--set", "Input=nan"},
     2,
     "\"nan\" is not a value of Input; give a number from 0 dB to 60 dB"},
    {"Infinity",
     {"render", "in.wav", "out.wav", "--set", "Output=-inf"},
     2,
     "\"-inf\" is not a value of Output"},
    {"Overflow", {"render", "in.wav", "out.wav", "--set", "Mix=1e999"}, 2, "\"1e999\" is not a value of Mix"},
    {"TwoSigns", {"render", "in.wav", "out.wav", "--set", "Input=+-5"}, 2, "\"+-5\" is not a value of Input"},
    {"NoEqualsSign",
     {"render", "in.wav", "out.wav", "--set", "Input"},
     2,
     "--set Input: expected NAME=VALUE"},
    {"BlockZero", {"render", "in.wav", "out.wav", "--block", "0"}, 2, "--block"},
    {"BlockTooLong", {"render", "in.wav", "out.wav", "--block", "65537"}, 2, "--block"},
    {"UnknownFormat", {"render", "in.wav", "out.wav", "--format", "mp3"}, 2, "--format"},
    {"MissingOutputFolder",
     {"render", "in.wav", "no/such/out.wav"},
     1,
     "OUT no/such/out.wav: cannot create a file in no/such"},
    {"NoCommand", {}, 2, "dyx"},
    {"StateOfAMissingFile", {"state", "nope.dyxstate"}, 1, "FILE nope.dyxstate: cannot open"},
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadInput : public ToolTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(BadInput, OneLineOnStderrAndNoFileLeftBehind)
{
    Write("in.wav", Programme(2, 1000));
    Write("taken.wav", Programme(2, 10));
    // Audio under a preset's name. The row that uses it is refused because two options name one
    // file, so the content does not matter there.
    Write("p.dyxstate", Programme(1, 10));
    Wav three = Programme(3, 100);
    Write("three.wav", three);
    Write("16k.wav", Programme(1, 100, 16000));
    Write("800k.wav", Programme(1, 100, 800000));
    Write("48k.wav", Programme(1, 100, 48000));
    std::ofstream(folder / "notes.txt") << "not audio\n";
    // Taken after the last input is written, so the later comparison shows just what the tool
    // added or removed. Names includes hidden files, and a forgotten temporary would therefore
    // show up.
    const std::vector<std::string> before = folder.Names();
    std::ifstream taken(folder / "taken.wav", std::ios::binary);
    const std::string takenBytes((std::istreambuf_iterator<char>(taken)), std::istreambuf_iterator<char>());

    const ToolRun run = Run(GetParam().args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for the prefix.
    EXPECT_EQ(run.err.rfind("dyx: ", 0), 0u) << run.err;
    EXPECT_EQ(folder.Names(), before);
    std::ifstream after(folder / "taken.wav", std::ios::binary);
    // The list of names would look the same if an existing output had been overwritten, so its
    // bytes are compared too.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()),
              takenBytes);
}

INSTANTIATE_TEST_SUITE_P(AppErrors, BadInput, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppRender, ForceReplacesAnExistingOutput)
{
    const Wav in = Programme(2);
    Write("in.wav", in);
    // The old file has another channel count and length, so any part of it left in place would
    // fail the comparison below.
    Write("out.wav", Programme(1, 10));
    const ToolRun run = Run({"render", "in.wav", "out.wav", "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectSameSamples(Read("out.wav"), Reference(in, {}, 0, false, 512));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

} // namespace

} // namespace dyx::test
