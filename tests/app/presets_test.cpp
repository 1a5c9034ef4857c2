// The factory presets: the table itself, the chunks made from it, the tool's `presets` command and
// `render --preset`, and the documents generated from the table (the guide's table, manual page).

#include "plugin/DYX.h"
#include "plugin/DYXPresets.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef DYX_TEST_HAVE_APP
#include "app/commands/PresetsCommand.h"
#include "app/console/CommandError.h"
#include "app/presets/PresetLookup.h"
#include "app/presets/PresetMaterial.h"
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

// Reads a value straight from its place in the chunk, 12 + 8 * index, without the tool's own
// helpers, so it also works in trees built without the tool. The offset is not a multiple of 8,
// hence memcpy instead of a cast pointer. The caller must make sure that the chunk reaches that
// far.
double StoredValue(const std::vector<std::uint8_t>& chunk, int index)
{
    double value = 0.;
    std::memcpy(&value, chunk.data() + 12 + 8 * index, sizeof value);
    return value;
}

#ifdef DYX_TEST_HAVE_APP
// Returned as a byte vector so that it compares directly with a preset's chunk. A missing file
// gives an empty vector, which equals no chunk and so fails the comparison.
std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts synthesised material into the form WriteWav takes, so the tool can render from a file the
// same samples that the presets are measured on.
Wav MaterialWav(PresetMaterial material)
{
    const Programme programme = SynthesiseMaterial(material);
    Wav wav;
    wav.sampleRate = programme.sampleRate;
    wav.channels = programme.channels;
    return wav;
}

// Compares bits and not values, so 0 and -0 count as different. The shapes are compared first
// because memcmp reads the same number of frames from both sides.
bool SameBits(const Wav& a, const Wav& b)
{
    if (a.channels.size() != b.channels.size() || a.Frames() != b.Frames())
        return false;
    for (std::size_t c = 0; c < a.channels.size(); ++c)
        if (std::memcmp(a.channels[c].data(), b.channels[c].data(), a.Frames() * sizeof(float)) != 0)
            return false;
    return true;
}
#endif

} // namespace

// The table: every value is one the plug-in stores as given (on its grid, in its range), each
// parameter is named once, and names are unique as names, as file names and as URIs.
TEST(FactoryPresetTable, ValuesAreTheParametersOwnAndNamesAreUnique)
{
    const DYX plugin;
    // insert returns false in its second member when the entry was there already, which is how the
    // three sets in this test find duplicates.
    std::set<std::string> names, slugs;
    // A floor and not an exact count, so that adding a preset does not break the test. It also
    // ensures that the first entry read at the end exists.
    ASSERT_GE(FactoryPresets().size(), 8u);
    for (const FactoryPreset& preset : FactoryPresets())
    {
        SCOPED_TRACE(preset.name);
        EXPECT_TRUE(names.insert(preset.name).second);
        EXPECT_TRUE(slugs.insert(PresetSlug(preset)).second);
        // Lower-case letters and digits in groups joined by single hyphens. Such a slug needs no
        // escaping in a file name or a URI.
        EXPECT_TRUE(std::regex_match(PresetSlug(preset), std::regex("[a-z0-9]+(-[a-z0-9]+)*")));
        EXPECT_GT(std::strlen(preset.purpose), 20u);
        EXPECT_FALSE(preset.values.empty());
        std::set<int> indices;
        for (const PresetValue& v : preset.values)
        {
            const IParam* param = plugin.GetParam(v.index);
            ASSERT_NE(param, nullptr);
            EXPECT_NE(param->GetKind(), kParamKindNone) << "index " << v.index;
            EXPECT_TRUE(indices.insert(v.index).second) << "index " << v.index << " given twice";
            // LimitValue returns the value unchanged only when it is in range and on a step. If a
            // preset gave 0.4 for a switch, the plug-in would store 0, and the table would claim
            // something the sound does not have.
            EXPECT_EQ(param->LimitValue(v.value), v.value) << param->GetName();
        }
        EXPECT_EQ(indices.count(kBypass), 0u) << "a preset never switches the compressor off";
    }
    // Pins the first entry and the way a slug is made: spaces become hyphens and capitals become
    // small.
    EXPECT_EQ(PresetSlug(FactoryPresets()[0]), "vocal-leveller");
}

// A preset's chunk is what the plug-in saves at those values with the editor never opened: 132
// bytes, a zero editor block, the preset's values and every other parameter at its default.
TEST(FactoryPresetTable, ChunkIsThePluginsOwnStateWithAZeroEditorBlock)
{
    // An untouched instance supplies the defaults that the chunk must hold wherever a preset names
    // no value.
    const DYX defaults;
    for (const FactoryPreset& preset : FactoryPresets())
    {
        SCOPED_TRACE(preset.name);
        const std::vector<std::uint8_t> chunk = FactoryPresetChunk(preset);
        // 12 bytes of editor block and 15 values of 8 bytes make 132. The size is asserted first
        // because StoredValue does not check its offsets.
        ASSERT_EQ(chunk.size(), 132u);
        EXPECT_EQ(std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + 12),
                  std::vector<std::uint8_t>(12, 0));
        for (int i = 0; i < kNumParams; ++i)
        {
            // Starts from the default and lets the preset's own value replace it. All parameters
            // are walked, not just the preset's, so a value that leaked from another preset would
            // show.
            double expected = defaults.GetParam(i)->GetDefault();
            for (const PresetValue& v : preset.values)
                if (v.index == i)
                    expected = v.value;
            EXPECT_EQ(StoredValue(chunk, i), expected) << "parameter " << i;
        }

        // Restored into an instance and saved again, it comes back byte for byte.
        DYX plugin;
        // The instance is new, so whatever it saves came from its defaults or from this chunk.
        // Equal bytes mean that the restore neither limited nor skipped a value, and that it kept
        // the zero editor block.
        ChunkBuffer in;
        in.PutBytes(chunk.data(), chunk.size());
        plugin.RestoreState(in);
        ChunkBuffer out;
        plugin.SaveState(out);
        EXPECT_EQ(std::vector<std::uint8_t>(out.GetData(), out.GetData() + out.Size()), chunk);
    }
}

// Different presets are different settings.
TEST(FactoryPresetTable, NoTwoPresetsAreTheSame)
{
    // Compares finished chunks rather than the lists in the table. Two presets whose lists differ
    // only because one spells out a default would give the same chunk and are caught here.
    std::set<std::vector<std::uint8_t>> chunks;
    for (const FactoryPreset& preset : FactoryPresets())
        EXPECT_TRUE(chunks.insert(FactoryPresetChunk(preset)).second) << preset.name;
}

#ifdef DYX_TEST_HAVE_APP

// A text given to the lookup and its outcome. Either found or message is set, and the other is
// null.
struct LookupCase
{
    const char* given;
    const char* found;   // nullptr: a usage error
    const char* message; // part of the error
};

// An exact name or a prefix that fits one preset is enough, in any case. "d" fits two, so the
// error names both. "glue" occurs inside a name but does not begin one. The empty text, which
// would be a prefix of them all, is treated as unknown and not as ambiguous.
TEST(FactoryPresetLookup, NameOrUniquePrefixInAnyCase)
{
    const LookupCase cases[] = {
        {"Mix Bus Glue", "Mix Bus Glue", nullptr},
        {"mix bus glue", "Mix Bus Glue", nullptr},
        {"MIX", "Mix Bus Glue", nullptr},
        {"de-", "De-Esser", nullptr},
        {"dr", "Drum Bus Punch", nullptr},
        {"d", nullptr, "fits \"De-Esser\", \"Drum Bus Punch\""},
        {"Mix Bus Glue!", nullptr, "choose one of \"Vocal Leveller\""},
        {"glue", nullptr, "no factory preset has this name"},
        {"", nullptr, "no factory preset has this name"},
    };
    for (const LookupCase& c : cases)
    {
        SCOPED_TRACE(c.given);
        if (c.found)
        {
            EXPECT_STREQ(FindFactoryPreset(c.given).name, c.found);
        }
        else
        {
            try
            {
                FindFactoryPreset(c.given);
                ADD_FAILURE() << "no error";
            }
            catch (const CommandError& e)
            {
                EXPECT_EQ(e.ExitStatus(), CommandError::kUsage);
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
    }
}

// The material is made in code and is the same on every run; voice and bass are mono.
TEST(FactoryPresetMaterial, SameEveryRunAtMinusOneDbPeak)
{
    for (const PresetMaterial material :
         {PresetMaterial::kDrums, PresetMaterial::kBass, PresetMaterial::kVoice, PresetMaterial::kFullMix})
    {
        SCOPED_TRACE(PresetMaterialName(material));
        const Programme a = SynthesiseMaterial(material);
        const Programme b = SynthesiseMaterial(material);
        EXPECT_EQ(a.channels, b.channels);
        // The expected channel count follows from the material: one for bass and voice, two for
        // drums and the full mix.
        const bool mono = material == PresetMaterial::kBass || material == PresetMaterial::kVoice;
        EXPECT_EQ(a.channels.size(), mono ? 1u : 2u);
        float peak = 0.f;
        for (const auto& channel : a.channels)
            for (const float x : channel)
                peak = std::max(peak, std::fabs(x));
        // The peak is taken over all channels. The common level matters because a compressor
        // reacts to level: gain reductions measured on different materials compare only if they
        // start alike.
        EXPECT_NEAR(20. * std::log10(peak), -1., 0.01);
        EXPECT_EQ(a.channels[0].size(), 8u * 44100u);
    }
}

// Runs the real tool as a separate command inside a temporary folder, so these tests cover the
// option parsing, exit statuses and messages along with the code behind them.
class AppPresets : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no tool is started without a
    // folder to work in.
    void SetUp() override { ASSERT_FALSE(folder.Path().empty()); }
    // The temporary folder is the tool's working directory, so relative names such as "voice.wav"
    // in the arguments mean the files that the test reaches through the folder.
    ToolRun Run(const std::vector<std::string>& args) { return RunTool(args, folder.Path()); }
    // A file that cannot be read is recorded as a failure, but the test continues with whatever
    // wav holds then.
    Wav Read(const std::string& name)
    {
        Wav wav;
        EXPECT_TRUE(ReadWav(folder / name, wav)) << name;
        return wav;
    }

    TempFolder folder;
};

TEST_F(AppPresets, ListShowsEveryPresetWithItsPurposeAndSettings)
{
    const ToolRun run = Run({"presets"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const FactoryPreset& preset : FactoryPresets())
    {
        EXPECT_NE(run.out.find(std::string(preset.name) + " (tuned on " +
                               PresetMaterialName(preset.material) + ")"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(preset.purpose), std::string::npos);
    }
    // Settings are listed as parameter name followed by display text. Ratio therefore shows 8:1
    // and not its step number, and Oversampling appears twice because its display text repeats the
    // name.
    EXPECT_NE(run.out.find("Ratio 8:1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Oversampling Oversampling On"), std::string::npos) << run.out;
}

TEST_F(AppPresets, JsonHoldsEveryDeclaredValueAsTheChunkStoresIt)
{
    const ToolRun run = Run({"presets", "--json"});
    // The status is asserted before parsing, since an error message in place of JSON would make
    // parse throw and hide the tool's own output.
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json list = nlohmann::json::parse(run.out);
    // The list must be in the table's order and of its length, because the loop pairs the entries
    // by position.
    ASSERT_EQ(list.size(), FactoryPresets().size());
    const DYX plugin;
    for (std::size_t p = 0; p < list.size(); ++p)
    {
        const FactoryPreset& preset = FactoryPresets()[p];
        EXPECT_EQ(list[p]["name"], preset.name);
        EXPECT_EQ(list[p]["file"], PresetSlug(preset) + ".dyxstate");
        EXPECT_EQ(list[p]["material"], PresetMaterialName(preset.material));
        const std::vector<std::uint8_t> chunk = FactoryPresetChunk(preset);
        // One less than the 15 parameters: the meter is left out, since it is no setting. The loop
        // below skips it for the same reason.
        EXPECT_EQ(list[p]["values"].size(), 14u);
        for (int i = 0; i < kNumParams; ++i)
        {
            if (i != kMeter)
            {
                // Exact equality of doubles, so the JSON has to print enough digits for each value
                // to read back as the one in the chunk.
                EXPECT_EQ(list[p]["values"][plugin.GetParam(i)->GetName()].get<double>(),
                          StoredValue(chunk, i))
                    << preset.name << " " << i;
            }
        }
    }
}

TEST_F(AppPresets, ExportWritesEveryChunkAndReplacesOnlyWithForce)
{
    // The folder does not exist yet; the export has to create it.
    ASSERT_EQ(Run({"presets", "--export", "factory"}).status, 0);
    std::vector<std::string> expected;
    for (const FactoryPreset& preset : FactoryPresets())
    {
        expected.push_back(PresetSlug(preset) + ".dyxstate");
        EXPECT_EQ(FileBytes(folder / ("factory/" + expected.back())), FactoryPresetChunk(preset));
    }
    // The table's order is not alphabetical, while the folder listing comes back sorted. Equal
    // lists also show that no temporary file was left behind.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names("factory"), expected);

    // One file in the way: nothing is replaced, and the user's file is kept.
    std::ofstream(folder / "factory/de-esser.dyxstate") << "mine";
    // With this file gone, the export could write it without replacing anything. That it is still
    // missing after the refusal shows that all targets are checked before the first one is
    // written, so no half-finished export remains.
    std::filesystem::remove(folder / "factory/bass-control.dyxstate");
    const ToolRun refused = Run({"presets", "--export", "factory"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("exists; add --force"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadWholeFile(folder / "factory/de-esser.dyxstate"), "mine");
    EXPECT_FALSE(std::filesystem::exists(folder / "factory/bass-control.dyxstate"));

    // With --force the user's own file is replaced as well, which is why it is compared with the
    // preset afterwards.
    ASSERT_EQ(Run({"presets", "--export", "factory", "--force", "--quiet"}).status, 0);
    EXPECT_EQ(FileBytes(folder / "factory/de-esser.dyxstate"),
              FactoryPresetChunk(FindFactoryPreset("De-Esser")));

    // `dyx state` reads an exported preset as a complete one.
    const ToolRun state = Run({"state", "factory/de-esser.dyxstate"});
    ASSERT_EQ(state.status, 0) << state.err;
    EXPECT_NE(state.out.find("a complete DYX preset"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("7000 Hz"), std::string::npos) << state.out;
    EXPECT_NE(state.out.find("the editor had not been opened"), std::string::npos) << state.out;
}

// --preset gives the audio of the exported preset file, and the documented order holds:
// --preset, then --state, then --set.
TEST_F(AppPresets, RenderWithAPresetEqualsTheExportedFileAndTheOrderIsPresetStateSet)
{
    ASSERT_TRUE(WriteWav(folder / "voice.wav", MaterialWav(PresetMaterial::kVoice)));
    ASSERT_EQ(Run({"presets", "--export", "factory"}).status, 0);
    // The short form "vocal" has to work on the command line just as in the lookup, and give the
    // same audio as the complete file used in the next run.
    ASSERT_EQ(Run({"render", "voice.wav", "a.wav", "--preset", "vocal", "--quiet"}).status, 0);
    ASSERT_EQ(
        Run({"render", "voice.wav", "b.wav", "--state", "factory/vocal-leveller.dyxstate", "--quiet"}).status,
        0);
    EXPECT_TRUE(SameBits(Read("a.wav"), Read("b.wav")));
    ASSERT_EQ(Run({"render", "voice.wav", "plain.wav", "--quiet"}).status, 0);
    // A render without a preset must sound different. Otherwise the equality above would also hold
    // if both options were ignored.
    EXPECT_FALSE(SameBits(Read("a.wav"), Read("plain.wav")));

    // The three sources overlap on purpose. --state carries a complete set of values and so
    // replaces everything from --preset; --set then changes Input alone. The saved state is thus
    // Bass Control with Input at 3, without a trace of the De-Esser.
    const ToolRun run =
        Run({"render", "voice.wav", "c.wav", "--preset", "DE-ESSER", "--state",
             "factory/bass-control.dyxstate", "--set", "Input=3", "--save-state", "c.dyxstate"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> saved = FileBytes(folder / "c.dyxstate");
    ASSERT_EQ(saved.size(), 132u);
    std::vector<std::uint8_t> expected = FactoryPresetChunk(FindFactoryPreset("Bass Control"));
    const double input = 3.;
    // Patches the expected chunk at Input's place, by the same 12 + 8 * index as StoredValue,
    // instead of asking the tool to build it.
    std::memcpy(expected.data() + 12 + 8 * kInput, &input, sizeof input);
    EXPECT_EQ(saved, expected);
}

TEST_F(AppPresets, UnknownOrAmbiguousPresetIsAUsageErrorListingTheChoices)
{
    ASSERT_TRUE(WriteWav(folder / "voice.wav", MaterialWav(PresetMaterial::kVoice)));
    const ToolRun ambiguous = Run({"render", "voice.wav", "out.wav", "--preset", "D"});
    EXPECT_EQ(ambiguous.status, 2);
    EXPECT_NE(ambiguous.err.find("\"De-Esser\", \"Drum Bus Punch\""), std::string::npos) << ambiguous.err;
    const ToolRun unknown = Run({"render", "voice.wav", "out.wav", "--preset", "Loud"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find(FactoryPresetNameList()), std::string::npos) << unknown.err;
    // An empty name was still given, so it is an error and does not mean that no preset is wanted.
    const ToolRun empty = Run({"render", "voice.wav", "out.wav", "--preset", ""});
    EXPECT_EQ(empty.status, 2);
    // Checked once for all three runs: each has to fail before it creates the output file.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.wav"));
}

// The user guide's preset table is what `dyx presets --markdown` prints from a fresh measurement,
// so the documented gain reductions cannot drift from what the presets do.
TEST(FactoryPresetDocuments, GuideTableIsTheGeneratedOne)
{
    // This is the printing code behind `dyx presets --markdown`, called directly. It measures the
    // presets anew, so the test needs no built tool, only the source folder that holds the guide.
    std::ostringstream generated;
    PrintPresetMarkdown(generated);
    const std::string guide = ReadWholeFile(std::string(DYX_SOURCE_DIR) + "/doc/guide.md");
    // The marker line, with its line break, stands directly above the table in the guide. The
    // comparison starts right after it, so not even a blank line may come between.
    const std::string start = "<!-- preset table: dyx presets --markdown -->\n";
    const std::size_t at = guide.find(start);
    ASSERT_NE(at, std::string::npos) << "doc/guide.md has no preset table marker";
    // Cuts as many characters from the guide as the generated table has, so the text that follows
    // the table is free to change. A change in any preset or in the sound of the compressor shows
    // up here, and the guide then has to be regenerated.
    EXPECT_EQ(guide.substr(at + start.size(), generated.str().size()), generated.str())
        << "regenerate it with: build/app/dyx presets --markdown";
    // Every preset does something on its material.
    const std::string& table = generated.str();
    // A cell of 0.0 dB would be a preset that leaves its own material alone, which makes it
    // useless as a starting point.
    EXPECT_EQ(table.find("| 0.0 dB |"), std::string::npos) << table;
}

// The measured numbers are the ones `dyx render --preset` prints for the same material.
TEST_F(AppPresets, MeasurementAgreesWithTheRenderSummary)
{
    std::ostringstream generated;
    PrintPresetMarkdown(generated);
    const FactoryPreset& preset = FindFactoryPreset("Bass Control");
    // The material has to be the one this preset was tuned on, because the table measures each
    // preset on its own material.
    ASSERT_TRUE(WriteWav(folder / "bass.wav", MaterialWav(preset.material)));
    const ToolRun run = Run({"render", "bass.wav", "out.wav", "--preset", preset.name});
    ASSERT_EQ(run.status, 0) << run.err;
    // The first group is the peak and the second the average, each as the text the tool printed.
    const std::regex summary("gain reduction peak (-?[0-9.]+) dB, average (-?[0-9.]+) dB");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, summary)) << run.out;
    // The bars on both sides make this match the whole name cell and not a mention of the name
    // elsewhere in the table.
    const std::string row = "| " + std::string(preset.name) + " |";
    const std::size_t at = generated.str().find(row);
    ASSERT_NE(at, std::string::npos);
    // Only the preset's own row is searched, up to the line break, so a matching pair of numbers
    // in another row cannot pass.
    const std::string line = generated.str().substr(at, generated.str().find('\n', at) - at);
    // The table puts the average before the peak, the reverse of the summary, hence group 2 first.
    // Comparing text and not numbers means that both places must also round alike.
    EXPECT_NE(line.find("| " + m[2].str() + " dB | " + m[1].str() + " dB |"), std::string::npos)
        << line << "\n"
        << run.out;
}

#endif

} // namespace dyx::test
