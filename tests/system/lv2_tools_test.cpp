// The installed dyx.lv2 bundle in the LV2 tools a user has: the validator, lv2info and lv2apply,
// which must render exactly what the dyx tool renders.

#include "bindings/lv2shared/LV2PortLayout.h"
#include "bindings/lv2shared/LV2URIs.h"
#include "plugin/DYX.h"
#include "plugin/DYXPresets.h"
#include "tests/support/LV2TestHost.h"
#include "tests/support/MarkdownDocument.h"
#include "tests/support/Process.h"
#include "tests/support/TestSignals.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

namespace fs = std::filesystem;

// lv2info prints numbers with six decimals.
std::string Printed(double value)
{
    // The buffer is ample for the range of a parameter, and snprintf would cut a longer text
    // rather than overrun it. 0.57 becomes "0.570000".
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The lines lv2info prints for each port, by index.
std::vector<std::string> PortBlocks(const std::string& info)
{
    std::vector<std::string> blocks;
    // The newline and tab in front tie the match to the start of a port's heading, so the word
    // "Port" elsewhere in a line starts no block.
    std::size_t at = info.find("\n\tPort ");
    while (at != std::string::npos)
    {
        // The search goes on one character further, or it would find the same heading again and
        // loop for ever. The last block has no next heading and runs to the end of the text. Text
        // without a heading gives an empty list.
        const std::size_t next = info.find("\n\tPort ", at + 1);
        blocks.push_back(info.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return blocks;
}

// A plain substring search: where a longer value must not pass for a shorter one, the caller puts
// the end of the line into `part`.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The tests share the installed bundle, while each has a folder of its own for what it writes. The
// tools that must find the plug-in go through Run(), which adds the LV2 environment; cmake, nm and
// the dyx tool are started without it.
class LV2Tools : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(InstalledLV2Path().empty()) << "installing the bundle failed:\n" << InstallLog();
        ASSERT_FALSE(folder.Path().empty());
    }

    ProgramRun Run(const std::string& program, const std::vector<std::string>& args)
    {
        return RunProgram(program, args, folder.Path(), LV2ToolEnvironment());
    }

    // Built with the fixture, before SetUp() has checked the installed path. After a failed
    // install it would be just "/dyx.lv2", but the assertion in SetUp() keeps the test's body from
    // running with it.
    const std::string bundle = InstalledLV2Path() + "/dyx.lv2";
    TempFolder folder;
};

// A macro because GTEST_SKIP() returns from the function it stands in, which has to be the test
// itself. Both arguments must be string literals, since the message is joined from adjacent
// literals.
#define SKIP_WITHOUT(program, package)                                                                       \
    if (FindProgram(program).empty())                                                                        \
    GTEST_SKIP() << program " is not installed (Debian package " package "; tools/setup.sh installs it)"

} // namespace

TEST_F(LV2Tools, TheValidatorAcceptsTheInstalledDescriptions)
{
    SKIP_WITHOUT("lv2_validate", "lv2-dev");
    // lv2_validate is a script that hands the work to sord_validate, so having the first without
    // the second is not enough.
    SKIP_WITHOUT("sord_validate", "sordi");
    const ProgramRun run =
        Run("lv2_validate", {bundle + "/manifest.ttl", bundle + "/dyx.ttl", bundle + "/presets.ttl"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The summary is looked for in both streams joined, so it does not matter which one the tool
    // prints it to.
    EXPECT_TRUE(Has(run.out + run.err, "Found 0 errors")) << run.out << run.err;

    // The same validator refuses a description with a port index that is no number, so a pass
    // above means something.
    std::string broken = ReadWholeFile(bundle + "/dyx.ttl");
    // Without this text, replace() would throw on npos; the assertion reports a changed layout of
    // dyx.ttl instead.
    const std::size_t index = broken.find("lv2:index 0 ;");
    ASSERT_NE(index, std::string::npos);
    // 13 is the length of the text found, so just the number gives way to a string. The result is
    // still well-formed Turtle, and the refusal must come from the value's type, not from a syntax
    // error.
    broken.replace(index, 13, "lv2:index \"first\" ;");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // validator opens the file.
    std::ofstream(folder / "broken.ttl") << broken;
    const ProgramRun refused = Run("lv2_validate", {bundle + "/manifest.ttl", folder / "broken.ttl"});
    EXPECT_NE(refused.status, 0) << refused.out << refused.err;
}

// The expected values are taken from LV2PortLayout and a DYX made here, and compared with what
// lv2info reads from the installed descriptions. A parameter changed in the code but not in the
// installed Turtle fails here.
TEST_F(LV2Tools, Lv2infoShowsEveryPortAsTheParameterTableDeclaresIt)
{
    SKIP_WITHOUT("lv2info", "lilv-utils");
    const DYX dyx;
    struct Variant
    {
        LV2Variant variant;
        const char* uri;
        const char* name;
    };
    for (const Variant& v : {Variant{LV2Variant::kMono, kLV2MonoURI, "DYX Mono"},
                             Variant{LV2Variant::kStereo, kLV2StereoURI, "DYX"}})
    {
        SCOPED_TRACE(v.uri);
        const ProgramRun run = Run("lv2info", {v.uri});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string& info = run.out;
        const LV2PortLayout layout(v.variant, dyx);
        // The newline at the end matters for the stereo plug-in: without it "DYX" would also be
        // found in "DYX Mono".
        EXPECT_TRUE(Has(info, std::string("Name:              ") + v.name + "\n")) << info;
        EXPECT_TRUE(Has(info, "Class:             Compressor Plugin\n")) << info;
        EXPECT_TRUE(Has(info, "Author:            Quenrith\n")) << info;
        EXPECT_TRUE(Has(info, "Has latency:       yes, reported by port " +
                                  std::to_string(layout.LatencyPort()) + "\n"))
            << info;
        EXPECT_TRUE(Has(info, "http://lv2plug.in/ns/ext/state#interface")) << info;

        const std::vector<std::string> blocks = PortBlocks(info);
        // These have to be assertions: the loop below indexes the blocks by the layout's port
        // count.
        ASSERT_EQ(static_cast<int>(blocks.size()), layout.PortCount()) << info;
        // The sum is written out apart from the layout, so adding or removing a port fails until
        // this line is changed too. One main channel makes 2 + 22 = 24 ports, two make 4 + 22 =
        // 26.
        ASSERT_EQ(layout.PortCount(), 2 * layout.MainChannels() + 1 + 14 + 2 + 2 + 3);
        for (int p = 0; p < layout.PortCount(); ++p)
        {
            const LV2PortLayout::Port& port = layout.Ports()[static_cast<std::size_t>(p)];
            const std::string& block = blocks[static_cast<std::size_t>(p)];
            SCOPED_TRACE(block);
            // Position in the layout and port index must agree. The colon keeps port 1 from
            // matching the block of port 10.
            EXPECT_TRUE(Has(block, "Port " + std::to_string(p) + ":"));
            EXPECT_TRUE(Has(block, "Symbol:      " + port.symbol + "\n"));
            // The enabled port is named for what ticked means: the chain runs.
            EXPECT_TRUE(
                Has(block, "Name:        " + (port.paramIdx == kBypass ? "Power" : port.name) + "\n"));
            const bool audio = port.kind == LV2PortLayout::PortKind::kAudioInput ||
                               port.kind == LV2PortLayout::PortKind::kSidechainInput ||
                               port.kind == LV2PortLayout::PortKind::kAudioOutput;
            // Comparing two truth values checks both ways: a property missing where it belongs
            // fails, and so does one on a port that should not have it. The checks below work
            // alike.
            EXPECT_EQ(Has(block, "lv2core#AudioPort"), audio);
            EXPECT_EQ(Has(block, "lv2core#isSideChain"),
                      port.kind == LV2PortLayout::PortKind::kSidechainInput);
            EXPECT_EQ(Has(block, "Designation: http://lv2plug.in/ns/lv2core#latency"),
                      port.kind == LV2PortLayout::PortKind::kLatency);
            // A new kind of output port has to be added to this list, or its block fails for being
            // an output.
            EXPECT_EQ(Has(block, "lv2core#OutputPort"),
                      port.kind == LV2PortLayout::PortKind::kAudioOutput ||
                          port.kind == LV2PortLayout::PortKind::kLatency ||
                          port.kind == LV2PortLayout::PortKind::kMeter ||
                          port.kind == LV2PortLayout::PortKind::kEditorOutput ||
                          port.kind == LV2PortLayout::PortKind::kGainReduction ||
                          port.kind == LV2PortLayout::PortKind::kInputLevel ||
                          port.kind == LV2PortLayout::PortKind::kOutputLevel);
            if (port.kind != LV2PortLayout::PortKind::kParameter)
                continue;

            // Past the check above, paramIdx belongs to a parameter port and can be looked up in
            // the parameter table.
            const IParam& param = *dyx.GetParam(port.paramIdx);
            EXPECT_EQ(port.name, param.GetName());
            // Ranges are compared as printed text, so a difference beyond the sixth decimal does
            // not show.
            EXPECT_TRUE(Has(block, "Minimum:     " + Printed(param.GetMin()) + "\n"));
            EXPECT_TRUE(Has(block, "Maximum:     " + Printed(param.GetMax()) + "\n"));
            EXPECT_TRUE(Has(block, "Default:     " + Printed(param.GetDefault()) + "\n"));
            const bool isInt = param.GetKind() != kParamKindFloat;
            const bool hasTexts = param.DisplayTextCount() > 0;
            EXPECT_EQ(Has(block, "lv2core#integer"), isInt);
            EXPECT_EQ(Has(block, "lv2core#enumeration"), hasTexts);
            // A whole-number parameter one step wide is a switch unless its values have texts.
            // From 0 to 1 without texts is toggled, from 0 to 1 with texts is an enumeration, and
            // from 0 to 3 without texts is neither.
            EXPECT_EQ(Has(block, "lv2core#toggled"),
                      isInt && !hasTexts && param.GetMax() - param.GetMin() == 1.);
            EXPECT_EQ(Has(block, "Designation: http://lv2plug.in/ns/lv2core#enabled"),
                      port.paramIdx == kBypass);
            for (int t = 0; t < param.DisplayTextCount(); ++t)
            {
                double value = 0.;
                const char* text = param.DisplayTextAt(t, &value);
                // DisplayTextAt() also hands back the value its text stands for. lv2info prints
                // that as a whole number, so value 2 is looked for as a line beginning with 2
                // after three tabs.
                EXPECT_TRUE(
                    Has(block, "\t\t\t" + std::to_string(static_cast<int>(value)) + " = \"" + text + "\"\n"));
            }
        }
    }
}

namespace
{

// One setting for both command lines. The value stays text, so both tools are given the same
// characters, such as 163.25, and do their own parsing.
struct Control
{
    const char* name;   // as the dyx tool takes it
    const char* symbol; // as lv2apply takes it
    const char* value;
};

struct ApplyCase
{
    // More than a label for the trace: the test compares it with "stereo, switched off" to know
    // which case must leave the sound unchanged, so that text has to change in both places.
    const char* what;
    int channels;
    int rate;
    bool sidechain;
    std::vector<Control> controls;
};

// A tone swelling from quiet to loud with a burst, the right channel unlike the left.
Wav Programme(int channels, int rate, int frames)
{
    Wav wav;
    wav.sampleRate = rate;
    wav.channels = SwellingTones(channels, frames, rate, {1.1, 0.3, 0.4});
    return wav;
}

// 1 kHz bursts for the side-chain.
std::vector<float> Pulses(int rate, int frames)
{
    return GatedSine(1000., 0.8, 4000, frames, rate);
}

} // namespace

TEST_F(LV2Tools, Lv2infoListsTheFactoryPresetsAndTheDescription)
{
    SKIP_WITHOUT("lv2info", "lilv-utils");
    for (const char* uri : {kLV2MonoURI, kLV2StereoURI})
    {
        SCOPED_TRACE(uri);
        const ProgramRun run = Run("lv2info", {uri});
        ASSERT_EQ(run.status, 0) << run.err;
        // The names are searched for from this heading on, so the same word earlier in the output,
        // in a port's name for instance, does not count as a preset.
        const std::size_t presets = run.out.find("\tPresets: \n");
        ASSERT_NE(presets, std::string::npos) << run.out;
        for (const FactoryPreset& preset : FactoryPresets())
            EXPECT_NE(run.out.find("\t         " + std::string(preset.name) + "\n", presets),
                      std::string::npos)
                << preset.name << "\n"
                << run.out;
    }
    // The licence and the home page are in the descriptions a user's host reads.
    const std::string description = ReadWholeFile(bundle + "/dyx.ttl");
    EXPECT_NE(description.find("doap:license <http://opensource.org/licenses/MIT>"), std::string::npos);
    EXPECT_NE(description.find("doap:homepage <http://quenrith.com/dyx>"), std::string::npos);
    // The pattern has no closing quote: just the beginning of the description is fixed here, and
    // the text after it can change freely.
    EXPECT_NE(description.find("rdfs:comment \"A VU-style feed-forward compressor for mono tracks"),
              std::string::npos);
}

// Each case writes one input, renders it with both tools under the same settings and compares the
// two results bit for bit, then compares the plug-in's result with the input.
TEST_F(LV2Tools, Lv2applyRendersExactlyLikeTheDyxTool)
{
    SKIP_WITHOUT("lv2apply", "lilv-utils");
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    // Values are what the ports take, not what a user reads: the case named 8:1 sets the ratio to
    // 2. The bypass port says that the chain runs, so 0 switches the plug-in off.
    const std::vector<ApplyCase> cases = {
        {"mono, 8:1", 1, 44100, false, {{"Input", "input", "30"}, {"Ratio", "ratio", "2"}}},
        {"stereo, every continuous control",
         2,
         48000,
         false,
         {{"Input", "input", "24"},
          {"Attack", "attack", "0.57"},
          {"Release", "release", "163.25"},
          {"Mid Gain", "mid_gain", "1.3"},
          {"High Frequency", "high_frequency", "-2.7"},
          {"Highpass Filter", "highpass_filter", "61"},
          {"Mid Freq", "mid_freq", "1234"},
          {"Mix", "mix", "85"},
          {"Output", "output", "4"}}},
        {"stereo, oversampled",
         2,
         44100,
         false,
         {{"Input", "input", "36"}, {"Oversampling", "oversampling", "1"}}},
        {"mono, oversampled, Interstage",
         1,
         96000,
         false,
         {{"Input", "input", "30"},
          {"Oversampling", "oversampling", "1"},
          {"Interstage", "interstage", "1"}}},
        {"stereo, external side-chain",
         2,
         44100,
         true,
         {{"Input", "input", "40"}, {"Sidechain", "sidechain", "1"}}},
        {"mono, external side-chain, oversampled",
         1,
         44100,
         true,
         {{"Input", "input", "40"}, {"Sidechain", "sidechain", "1"}, {"Oversampling", "oversampling", "1"}}},
        {"stereo, switched off", 2, 44100, false, {{"Input", "input", "40"}, {"Bypass", "bypass", "0"}}},
    };
    for (const ApplyCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int frames = c.rate / 2;
        const Wav main = Programme(c.channels, c.rate, frames);
        // The plug-in's key input is fed in every case, with zeros where no side-chain is wanted.
        // The combined file therefore has 2 channels for mono and 3 for stereo, while the dyx tool
        // gets the key file only for a side-chain case.
        Wav key;
        key.sampleRate = c.rate;
        key.channels = {c.sidechain ? Pulses(c.rate, frames)
                                    : std::vector<float>(static_cast<std::size_t>(frames))};
        // lv2apply maps the file's channels onto the audio inputs in port order: main, then key.
        Wav combined = main;
        combined.channels.push_back(key.channels[0]);
        ASSERT_TRUE(WriteWav(folder / "main.wav", main));
        ASSERT_TRUE(WriteWav(folder / "key.wav", key));
        ASSERT_TRUE(WriteWav(folder / "combined.wav", combined));
        // The results of the case before must go: a tool that reported success but wrote nothing
        // would otherwise be judged by an old file. Removing a file that is not there is no error.
        fs::remove(folder / "dyx.wav");
        fs::remove(folder / "lv2.wav");

        std::vector<std::string> dyxArgs = {"render", "main.wav", "dyx.wav", "--raw", "--quiet"};
        std::vector<std::string> lv2Args = {"-i", folder / "combined.wav", "-o", folder / "lv2.wav"};
        if (c.sidechain)
            dyxArgs.insert(dyxArgs.end(), {"--sidechain", "key.wav"});
        for (const Control& control : c.controls)
        {
            dyxArgs.insert(dyxArgs.end(), {"--set", std::string(control.name) + "=" + control.value});
            lv2Args.insert(lv2Args.end(), {"-c", control.symbol, control.value});
        }
        // The plug-in's URI is lv2apply's one positional argument and comes after the options.
        lv2Args.push_back(c.channels == 1 ? kLV2MonoURI : kLV2StereoURI);

        const ToolRun dyxRun = RunTool(dyxArgs, folder.Path());
        ASSERT_EQ(dyxRun.status, 0) << dyxRun.err;
        const ProgramRun lv2Run = Run("lv2apply", lv2Args);
        ASSERT_EQ(lv2Run.status, 0) << lv2Run.out << lv2Run.err;

        Wav expected, actual;
        ASSERT_TRUE(ReadWav(folder / "dyx.wav", expected));
        ASSERT_TRUE(ReadWav(folder / "lv2.wav", actual));
        // The samples are compared as 32-bit floats below; a file with fewer bits would hold
        // rounded values.
        ASSERT_EQ(actual.bitsPerSample, 32);
        // The loops index both results by the expected one's sizes, so a mismatch has to end the
        // test here.
        ASSERT_EQ(actual.channels.size(), expected.channels.size());
        ASSERT_EQ(actual.Frames(), expected.Frames());
        std::size_t different = 0;
        // Two tools that both left the sound alone would agree perfectly. Counting the samples
        // that differ from the input shows that there was processing to compare.
        std::size_t changedByPlugin = 0;
        for (std::size_t ch = 0; ch < expected.channels.size(); ++ch)
            for (std::size_t i = 0; i < expected.Frames(); ++i)
            {
                // memcmp compares the bits: 0 and -0 count as different, and a NaN equals an
                // identical NaN, which == would deny.
                different +=
                    std::memcmp(&actual.channels[ch][i], &expected.channels[ch][i], sizeof(float)) != 0;
                changedByPlugin += actual.channels[ch][i] != main.channels[ch][i];
            }
        EXPECT_EQ(different, 0u);
        // Switched off it passes the input through; otherwise it must have done something.
        EXPECT_EQ(changedByPlugin == 0, std::string(c.what) == "stereo, switched off") << changedByPlugin;
    }
}

TEST_F(LV2Tools, InstallPutsTheToolAndTheBundleUnderThePrefixAndNothingElsewhere)
{
    if (DYX_LV2_INSTALL_ABSOLUTE)
        GTEST_SKIP() << "this tree installs the bundle to an absolute folder, chosen at configuration";
    const std::string prefix = "/opt/dyx-install-check";
    // CMake puts DESTDIR in front of the prefix, so the files land in the test's folder under
    // opt/dyx-install-check and the system's own /opt is left alone.
    const ProgramRun run =
        RunProgram(DYX_CMAKE_COMMAND, {"--install", DYX_TEST_BINARY_DIR, "--prefix", prefix}, folder.Path(),
                   {"DESTDIR=" + folder.Path()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;

    std::vector<std::string> outside;
    std::vector<std::string> inside;
    // The slash at the end keeps a folder whose name merely begins like the prefix from counting
    // as inside, and leaves paths such as "bin/dyx" once the root is cut off.
    const std::string root = folder.Path() + prefix + "/";
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
    {
        if (entry.is_directory())
            continue;
        const std::string path = entry.path().string();
        if (path.rfind(root, 0) == 0)
            inside.push_back(path.substr(root.size()));
        else
            outside.push_back(path);
    }
    // GoogleTest evaluates the message only when the check fails, so front() is not reached with
    // an empty list.
    EXPECT_TRUE(outside.empty()) << outside.front();
    const std::string bundleDir = std::string(DYX_LV2_INSTALL_DIR) + "/dyx.lv2/";
    std::vector<std::string> expected = {bundleDir + "dyx.so",
                                         bundleDir + "dyx.ttl",
                                         bundleDir + "dyx_ui.so",
                                         bundleDir + "manifest.ttl",
                                         bundleDir + "presets.ttl",
                                         "share/doc/dyx/LICENSE",
                                         "share/doc/dyx/LICENSE-Roboto.txt",
                                         "share/doc/dyx/README"};
    if (!ToolPath().empty())
        expected.insert(expected.end(), {"bin/dyx", "share/man/man1/dyx.1"});
    // The user guide: its pages and every picture in doc/images/.
    for (const char* page : {"guide.md", "hosts.md", "tool.md"})
        expected.push_back(std::string("share/doc/dyx/") + page);
    // Paths are taken relative to doc, so that they keep their "images/" part. A picture added to
    // the sources is expected here by itself; a new page has to be added to the list above.
    const fs::path images = fs::path(DYX_SOURCE_DIR) / "doc";
    for (const auto& entry : fs::recursive_directory_iterator(images / "images"))
        if (entry.is_regular_file())
            expected.push_back("share/doc/dyx/" + fs::relative(entry.path(), images).string());
    // A directory is walked in no particular order, so both lists are sorted. Comparing them whole
    // catches a missing file as well as an extra one.
    std::sort(inside.begin(), inside.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(inside, expected);

    // The licences as they stand in the sources: DYX's own and the font's.
    EXPECT_EQ(ReadWholeFile(root + "share/doc/dyx/LICENSE"),
              ReadWholeFile(std::string(DYX_SOURCE_DIR) + "/LICENSE"));
    EXPECT_NE(ReadWholeFile(root + "share/doc/dyx/LICENSE").find("Copyright (c) 2026 Quenrith"),
              std::string::npos);
    EXPECT_EQ(ReadWholeFile(root + "share/doc/dyx/LICENSE-Roboto.txt"),
              ReadWholeFile(std::string(DYX_SOURCE_DIR) + "/ui/resources/LICENSE-Roboto.txt"));

    // The module shows hosts its entry point and nothing else.
    if (!FindProgram("nm").empty())
    {
        // -D lists the dynamic symbols and --defined-only leaves out those the module merely
        // imports. A line holds address, type and name, so the name is what follows the last
        // space.
        const ProgramRun symbols =
            RunProgram("nm", {"-D", "--defined-only", root + bundleDir + "dyx.so"}, folder.Path());
        ASSERT_EQ(symbols.status, 0) << symbols.err;
        std::istringstream lines(symbols.out);
        std::vector<std::string> names;
        for (std::string line; std::getline(lines, line);)
            names.push_back(line.substr(line.rfind(' ') + 1));
        EXPECT_EQ(names, std::vector<std::string>{"lv2_descriptor"});
    }
}

// The guide reads the same installed: its pages link only to each other and to their pictures,
// and the installed README names them.
TEST_F(LV2Tools, InstalledGuideShowsEveryPictureAndTheReadmePointsToIt)
{
    if (DYX_LV2_INSTALL_ABSOLUTE)
        GTEST_SKIP() << "this tree installs the bundle to an absolute folder, chosen at configuration";
    const std::string prefix = "/opt/dyx-guide-check";
    const ProgramRun run =
        RunProgram(DYX_CMAKE_COMMAND, {"--install", DYX_TEST_BINARY_DIR, "--prefix", prefix}, folder.Path(),
                   {"DESTDIR=" + folder.Path()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Joined as strings on purpose: the prefix starts with a slash, and the / operator of fs::path
    // would drop the test's folder in front of an absolute path.
    const fs::path doc = folder.Path() + prefix + "/share/doc/dyx";
    const std::string readme = ReadWholeFile((doc / "README").string());
    for (const char* page : {"guide.md", "hosts.md", "tool.md"})
    {
        ASSERT_TRUE(fs::is_regular_file(doc / page)) << page;
        EXPECT_NE(readme.find(page), std::string::npos) << "the installed README does not name " << page;
        // A page in which no link is found would pass the next check without testing anything.
        EXPECT_FALSE(LinksOf(ReadWholeFile((doc / page).string())).empty()) << page;
        // The links are resolved from the installed page, so a target that exists just in the
        // source tree is reported. ADD_FAILURE() does not stop the test, and one run lists the
        // problems of all three pages.
        for (const std::string& problem : BrokenLinks(doc / page))
            ADD_FAILURE() << "installed " << problem;
    }
}

} // namespace dyx::test
