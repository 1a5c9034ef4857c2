// The dyx tool's parts on their own: parameter resolution, preset bytes, audio files, the
// side-chain mix-down, safe outputs, level tracking and the demo programme. Trees built without
// the tool (the ThreadSanitizer tree) have none of these.
#ifdef DYX_TEST_HAVE_APP

#include "app/audio/AudioReader.h"
#include "app/audio/AudioWriter.h"
#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/editor/EditorOpening.h"
#include "app/editor/LoopedInput.h"
#include "app/plots/LevelTrack.h"
#include "app/presets/PresetChunk.h"
#include "app/programme/DemoProgramme.h"
#include "app/render/ParameterAssignment.h"
#include "app/render/ReductionStats.h"
#include "app/render/SidechainSource.h"
#include "plugin/DYX.h"
#include "tests/support/TestSignals.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace dyx::test
{

namespace
{

// One text a user may give after --set, with the parameter index and value it must resolve to. The
// value is compared exactly, so it has to be the same double as the literal here: "1e-1" must give
// 0.1 and not a neighbour.
struct AcceptedAssignment
{
    const char* text;
    int index;
    double value;
};

// The left side is a name in any case or a parameter index, with spaces around the equals sign
// ignored. The right side is a number with an optional unit, or one of the parameter's display
// texts. For a stepped parameter the two differ: "Ratio=12:1" matches the display text of step 3,
// while "Ratio=2" is step 2 itself and not a ratio of two.
const AcceptedAssignment kAccepted[] = {
    {"Input=20", kInput, 20.},
    {"input = 7.5", kInput, 7.5},
    {"HIGHPASS FILTER=100", kHighpass, 100.},
    {"Mid Freq=2000 Hz", kMidFreq, 2000.},
    {"mix=50%", kMix, 50.},
    {"Output=-3.5dB", kOutput, -3.5},
    {"Attack=1e-1", kAttack, 0.1},
    {"0=+3", kInput, 3.},
    {"Ratio=12:1", kRatio, 3.},
    {"ratio=2", kRatio, 2.},
    {"Oversampling=oversampling on", kOversampling, 1.},
    {"13=0", kOversampling, 0.},
    {"Sidechain=1", kSidechain, 1.},
    {"Input=500", kInput, 500.}, // limited later by the plug-in, not here
    // Switches take the words a user says them with.
    {"Oversampling=On", kOversampling, 1.},
    {"oversampling=OFF", kOversampling, 0.},
    {"Interstage=true", kInterstage, 1.},
    {"Interstage = No", kInterstage, 0.},
    {"Sidechain=yes", kSidechain, 1.},
    {"Sidechain=False", kSidechain, 0.},
    {"14=on", kSidechain, 1.},
    // The panel's power switch is Bypass, whose 1 runs the compressor.
    {"Power=On", kBypass, 1.},
    {"power=off", kBypass, 0.},
    {"POWER=yes", kBypass, 1.},
    {"Power=0", kBypass, 0.},
    {"Bypass=1", kBypass, 1.},
    {"Bypass=0", kBypass, 0.},
};

// Runs the whole table through the parser with a plug-in at its defaults, which supplies the
// names, units and display texts. The text is printed on a mismatch, since the loop carries on and
// may report several entries.
TEST(AppParameterAssignment, ResolvesNamesIndicesNumbersAndTexts)
{
    const DYX plugin;
    for (const AcceptedAssignment& c : kAccepted)
    {
        const ParameterAssignment a = ParseParameterAssignment(c.text, plugin);
        EXPECT_EQ(a.index, c.index) << c.text;
        EXPECT_EQ(a.value, c.value) << c.text;
    }
}

// Several of these would get through a plain strtod: nan, inf and the hexadecimal 0x10. 1e999
// overflows a double, "3 ms" carries a unit Input does not have, and "3:1" is no step of Ratio.
// Index 15 is one past the last parameter, Sidechain at 14. Words such as On are for switches, so
// Input, Ratio and Mix refuse them, and Bypass refuses them under its name and under its index 11
// alike.
TEST(AppParameterAssignment, RefusesWhatCannotBeRead)
{
    const DYX plugin;
    for (const char* text : {"Input",
                             "=3",
                             "Treble=1",
                             "10=0",
                             "15=1",
                             "-1=0",
                             "Input=",
                             "Input=abc",
                             "Input=nan",
                             "Input=inf",
                             "Input=-infinity",
                             "Input=1e999",
                             "Input=3 ms",
                             "Ratio=3:1",
                             "Input=0x10",
                             "Input=+-5",
                             "Input=++5",
                             "Output=+-3 dB",
                             "Bypass=On",
                             "bypass=off",
                             "Bypass=TRUE",
                             "Bypass=no",
                             "11=On",
                             "Input=On",
                             "Ratio=yes",
                             "Mix=off",
                             "Power=maybe",
                             "Oversampling=enabled"})
    {
        // A try block instead of EXPECT_THROW, because the exit status and the message are checked
        // as well. If nothing is thrown, ADD_FAILURE records it and the loop goes on to the next
        // text.
        try
        {
            ParseParameterAssignment(text, plugin);
            ADD_FAILURE() << text << " was accepted";
        }
        catch (const CommandError& e)
        {
            EXPECT_EQ(e.ExitStatus(), CommandError::kUsage) << text;
            // The message has to quote the assignment as it was typed, so that a user with several
            // --set options can tell which one failed.
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

// Bypass has its own message because a plain "cannot be read" would not explain why a switch
// refuses On. The full wording is pinned, including the way out: the numbers 0 and 1, or the Power
// name, whose words read the right way round.
TEST(AppParameterAssignment, BypassWordsPointToPower)
{
    const DYX plugin;
    try
    {
        ParseParameterAssignment("Bypass=On", plugin);
        ADD_FAILURE() << "Bypass=On was accepted";
    }
    catch (const CommandError& e)
    {
        EXPECT_STREQ(e.what(), "--set Bypass=On: Bypass 1 runs the compressor and 0 passes the input "
                               "through, so \"On\" would read backwards; give Bypass=0 or Bypass=1, or "
                               "Power=On or Power=Off");
    }
}

// Parsing leaves a value as it was given; LimitNotice then compares it with what the plug-in would
// make of it. It returns an empty optional when nothing changes, and value_or turns that into ""
// so that a lost notice shows up as a text mismatch.
TEST(AppParameterAssignment, WarnsOnlyWhenThePluginChangesTheValue)
{
    const DYX plugin;
    EXPECT_FALSE(LimitNotice(ParseParameterAssignment("Input=60", plugin), plugin));
    EXPECT_FALSE(LimitNotice(ParseParameterAssignment("Attack=0.123456", plugin), plugin)); // continuous
    EXPECT_EQ(LimitNotice(ParseParameterAssignment("Release=10", plugin), plugin).value_or(""),
              "--set Release=10: Release takes 27 ms to 572 ms; limited to 27 ms");
    // For a parameter with display texts the notice gives both the step and its text, so -2.5 ends
    // as "0 (2:1)". Being out of range comes before being off the grid: the notice says limited,
    // not snapped.
    EXPECT_EQ(LimitNotice(ParseParameterAssignment("Ratio=-2.5", plugin), plugin).value_or(""),
              "--set Ratio=-2.5: Ratio takes 0 to 3; limited to 0 (2:1)");
    // 0.4 lies within 0 to 1 but on no step, so the notice says snapped. The nearest step is
    // taken, here 0; a stored 0.5 goes up to 1, as the preset findings below show.
    EXPECT_EQ(LimitNotice(ParseParameterAssignment("Bypass=0.4", plugin), plugin).value_or(""),
              "--set Bypass=0.4: Bypass moves in steps of 1; snapped to 0");
}

// The plug-in's state as a host would store it. The bytes are copied out because the buffer ends
// with this function. The preset tests start from this valid chunk and damage one part of it, so
// any finding comes from that damage.
std::vector<std::uint8_t> CurrentChunk(const DYX& plugin)
{
    ChunkBuffer buffer;
    plugin.SaveState(buffer);
    return std::vector<std::uint8_t>(buffer.GetData(), buffer.GetData() + buffer.Size());
}

// Pins the byte layout from outside: value i starts at byte 12 + 8 * i, after the 12 bytes of the
// editor block. Saved presets depend on this, so a change here would make existing files read as
// other values.
TEST(AppPresetChunk, ValuesSitLittleEndianAfterTheEditorBlock)
{
    std::vector<std::uint8_t> bytes(preset::CompleteSize(kNumParams), 0);
    preset::WriteValue(bytes, kMix, 1.0);
    // The double 1.0 with its lowest byte first. Comparing raw bytes catches a swapped byte order,
    // which writing and reading back with the same helpers would hide.
    const std::uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(std::memcmp(bytes.data() + 12 + 8 * kMix, one, 8), 0);
    double value = 0.;
    ASSERT_TRUE(preset::ReadValue(bytes, kMix, value));
    EXPECT_EQ(value, 1.0);
    // The index one past the last parameter would start at byte 132, the end of the chunk, so the
    // read must report failure.
    EXPECT_FALSE(preset::ReadValue(bytes, kNumParams, value));
    // One byte short of the complete 132. Sidechain, at index 14, fills bytes 124 to 131, so its
    // last byte is now missing and a partial value must not be read.
    bytes.resize(131);
    EXPECT_FALSE(preset::ReadValue(bytes, kSidechain, value));
}

// Input is moved first, so the chunk is not merely the default state. This is the counterpart of
// the damage tests below: without it, a check that complained about everything would pass them.
TEST(AppPresetChunk, AChunkThePluginWroteHasNoFindings)
{
    DYX plugin;
    plugin.GetParam(kInput)->SetValue(33.);
    EXPECT_TRUE(preset::Diagnose(CurrentChunk(plugin), plugin).empty());
}

// One value written over a valid chunk and the finding it must cause.
struct DamagedValue
{
    int index;
    double value;
    // The beginning of the expected finding. The Output case stops before the advice on what a
    // restore does, so the rest of that sentence is left open.
    const char* finding;
};

// Covers the ways a stored number can differ from what a restore yields: not a number, above the
// range, below it, and between steps. For -0.3 the range is named although rounding alone would
// also give 0, and 7 is limited to Ratio's top step, 3.
TEST(AppPresetChunk, ValuesNoRestoreKeepAsStoredAreForeign)
{
    const DYX plugin;
    const DamagedValue cases[] = {
        {kInput, std::numeric_limits<double>::quiet_NaN(),
         "foreign: parameter 0 (Input) is stored as NaN; a restore would keep its current value"},
        {kRatio, 7.,
         "foreign: parameter 4 (Ratio) is stored as 7, outside 0..3; a restore would limit it to 3"},
        {kRatio, -0.3,
         "foreign: parameter 4 (Ratio) is stored as -0.3, outside 0..3; a restore would limit it to 0"},
        {kOutput, -1e300, "foreign: parameter 1 (Output) is stored as -1e+300, outside -30..30"},
        {kBypass, 0.5,
         "foreign: parameter 11 (Bypass) is stored as 0.5, between its steps; a restore would snap it to 1"},
    };
    for (const DamagedValue& c : cases)
    {
        std::vector<std::uint8_t> bytes = CurrentChunk(plugin);
        preset::WriteValue(bytes, c.index, c.value);
        const std::vector<std::string> findings = preset::Diagnose(bytes, plugin);
        // Only one value was damaged, so exactly one finding may come back. The check is an ASSERT
        // because the next line reads findings[0].
        ASSERT_EQ(findings.size(), 1u) << c.finding;
        // rfind with position 0 can match only at the very start, which makes this a starts-with
        // test.
        EXPECT_EQ(findings[0].rfind(c.finding, 0), 0u) << findings[0];
    }
}

// The first block is one the plug-in could have written and must pass. It shows that the finding
// afterwards comes from the changed width and not from the editor having been opened at all.
TEST(AppPresetChunk, EditorBlocksThisPluginNeverWritesAreForeign)
{
    const DYX plugin;
    std::vector<std::uint8_t> bytes = CurrentChunk(plugin);
    const std::uint8_t opened[12] = {0xBB, 0x03, 0, 0, 0x02, 0x01, 0, 0, 0, 0, 0xC0, 0x3F}; // 955 x 258, 1.5
    std::memcpy(bytes.data(), opened, 12);
    EXPECT_TRUE(preset::Diagnose(bytes, plugin).empty());
    // The width is stored with its low byte first, so adding one to the first byte turns 955 into
    // 956 and leaves the height and scale as they were.
    bytes[0] = 0xBC; // 956 wide
    const std::vector<std::string> findings = preset::Diagnose(bytes, plugin);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0],
              "foreign: the editor block reads 956 x 258 at scale 1.5, which this plug-in never writes");
}

// Expected values are exact. A mono file must pass through untouched, and with more channels the
// sum is made in double and rounded to float once, at the end. Summing in float could round twice
// and miss the last bit.
TEST(AppSidechain, ChannelsAreAveragedExactly)
{
    const std::vector<std::vector<float>> mono = {{0.3f}};
    EXPECT_EQ(MixToMono(mono, 0), 0.3f);
    const std::vector<std::vector<float>> stereo = {{0.3f}, {0.7f}};
    EXPECT_EQ(MixToMono(stereo, 0),
              static_cast<float>((static_cast<double>(0.3f) + static_cast<double>(0.7f)) / 2.));
    // (1 + 1 - 0.5) / 3 = 0.5. The divisor has to be the channel count; a fixed 2 would give 0.75.
    const std::vector<std::vector<float>> three = {{1.f}, {1.f}, {-0.5f}};
    EXPECT_EQ(MixToMono(three, 0), 0.5f);
}

// Gives each test a temporary folder of its own. GoogleTest builds a new fixture for every test,
// so the file names can repeat between tests, and the checks on folder contents see only what
// their own test made.
class AppFiles : public ::testing::Test
{
protected:
    // Writes a finished float WAV in a single block. It needs at least one channel, and all
    // channels as long as the first, because the first one's length is used as the frame count for
    // all.
    void WriteFloat(const std::string& name, const std::vector<std::vector<float>>& channels,
                    int rate = 44100)
    {
        // The name is also the label the writer puts in front of its error messages. The last
        // argument announces the frame count up front, which the writer needs to choose between
        // plain WAV and RF64.
        AudioWriter writer(folder / name, name, static_cast<int>(channels.size()), rate, SampleFormat::kFloat,
                           static_cast<std::int64_t>(channels[0].size()));
        std::vector<const float*> pointers;
        for (const auto& channel : channels)
            pointers.push_back(channel.data());
        writer.Write(pointers.data(), static_cast<int>(channels[0].size()));
        // The header and the last samples are complete only after Close, so the file must be
        // closed before a test reads it.
        writer.Close();
    }

    TempFolder folder;
};

// Six frames are read in blocks of four, so the reads must give 4, then 2, then 0 at the end of
// the file. The values include some beyond full scale, which a float file has to carry unclipped.
TEST_F(AppFiles, FloatFilesKeepEverySampleBitForBit)
{
    const std::vector<std::vector<float>> channels = {{0.f, 1.5f, -2.f, 1e-40f, -0.f, 0.1f},
                                                      {3.25f, -1.f, 1.f, 0.999999f, 7e-39f, -1e-30f}};
    WriteFloat("x.wav", channels);
    AudioReader reader(folder / "x.wav", "IN");
    EXPECT_EQ(reader.Channels(), 2);
    EXPECT_EQ(reader.SampleRate(), 44100);
    EXPECT_EQ(reader.Frames(), 6);
    std::vector<std::vector<float>> read;
    ASSERT_EQ(reader.Read(read, 4), 4);
    // The sum makes the count of the second read explicit: 6 - 4 = 2 frames are left, although 4
    // were asked for.
    ASSERT_EQ(reader.Read(read, 4) + 4, 6);
    // Index 1 in the second block is frame 4 + 1 = 5, the last one. The bits are compared, since
    // == would also accept 0 for -0.
    EXPECT_EQ(std::memcmp(&read[1][1], &channels[1][5], sizeof(float)), 0);
    EXPECT_EQ(reader.Read(read, 4), 0);
}

// Of the six samples, 1.0001, -3 and NaN count as clipped, which makes 3. Exactly 1 and -1 are
// full scale and do not count.
TEST_F(AppFiles, IntegerFormatsCountWhatTheyClip)
{
    AudioWriter writer(folder / "x.wav", "x.wav", 1, 48000, SampleFormat::kPcm24, 6);
    const std::vector<float> samples = {0.5f, 1.f,  1.0001f,
                                        -1.f, -3.f, std::numeric_limits<float>::quiet_NaN()};
    // The writer takes an array of channel pointers. With one channel, the address of this single
    // pointer serves as that array.
    const float* pointer = samples.data();
    writer.Write(&pointer, static_cast<int>(samples.size()));
    writer.Close();
    EXPECT_EQ(writer.ClippedSamples(), 3);
}

// The raw bytes of a file as a string, so that header fields can be searched and cut out. A file
// that cannot be opened gives an empty string rather than an error, so callers check the size or
// contents.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One generator runs on from channel to channel, so the channels differ and a swap of left and
// right would show. The seed is fixed, which keeps the samples the same on each run.
std::vector<std::vector<float>> Noise(int channels, int frames)
{
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels),
                                        std::vector<float>(static_cast<std::size_t>(frames)));
    // Computed in double and rounded: exact either way, the same samples as float arithmetic.
    LcgNoise noise(12345);
    for (auto& channel : out)
        for (float& x : channel)
            x = static_cast<float>(noise.Next());
    return out;
}

// Takes one or two channels of equal length; the pointer array has no room for more. For mono the
// second pointer is null and must not be read by the writer.
void WriteAll(AudioWriter& writer, const std::vector<std::vector<float>>& channels)
{
    const float* pointers[2] = {channels[0].data(), channels.size() > 1 ? channels[1].data() : nullptr};
    writer.Write(pointers, static_cast<int>(channels[0].size()));
}

// 1000 frames * 2 channels * 4 bytes = 8000 bytes, exactly the limit given as the last argument.
// Data that just fits still goes to plain WAV; the next test lowers the limit by one byte.
TEST_F(AppFiles, PlainWavWhileTheDataFits)
{
    const auto channels = Noise(2, 1000);
    AudioWriter writer(folder / "x.wav", "x.wav", 2, 44100, SampleFormat::kFloat, 1000, 8000);
    EXPECT_FALSE(writer.IsRf64());
    WriteAll(writer, channels);
    writer.Close();
    const std::string bytes = FileBytes(folder / "x.wav");
    // A plain WAV header takes 44 bytes, so a longer file holds data too. The ASSERT also keeps
    // the fixed offsets below inside the string.
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes[20], 3); // IEEE float, not the extensible format an RF64 file carries
}

// Beyond the plain-WAV limit (a small one here, 4 GiB in the tool) the file is written as RF64 and
// holds every frame. Its data ends up far below the 4 GiB a RIFF header can state, so the library
// turns it back into WAV, keeping as JUNK the room it had reserved for the 64-bit sizes.
TEST_F(AppFiles, Rf64WhenTheDataWouldNotFit)
{
    const auto channels = Noise(2, 1000);
    // The same 8000 bytes as above against a limit of 7999: one byte too many, so the choice falls
    // the other way.
    AudioWriter writer(folder / "x.wav", "x.wav", 2, 48000, SampleFormat::kFloat, 1000, 7999);
    // The format is settled in the constructor from the announced length, before any sample is
    // written. It cannot change later, because the header already lies at the front of the file.
    EXPECT_TRUE(writer.IsRf64());
    WriteAll(writer, channels);
    writer.Close();
    const std::string bytes = FileBytes(folder / "x.wav");
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEJUNK");
    // Whatever the header looks like, the file has to open as ordinary audio and give back all
    // 1000 frames, bit for bit in both channels.
    AudioReader reader(folder / "x.wav", "IN");
    ASSERT_EQ(reader.Frames(), 1000);
    std::vector<std::vector<float>> read;
    ASSERT_EQ(reader.Read(read, 1000), 1000);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(std::memcmp(read[static_cast<std::size_t>(c)].data(),
                              channels[static_cast<std::size_t>(c)].data(), 1000 * sizeof(float)),
                  0);
}

// An input that runs longer than announced stops the render before a plain WAV's size fields
// could wrap; an unknown length goes to RF64 from the start.
TEST_F(AppFiles, PlainWavNeverGrowsPastItsLimit)
{
    const auto channels = Noise(2, 1000);
    // The announced 100 frames need 100 * 2 * 2 = 400 bytes, well under the limit of 2000, so
    // plain WAV is chosen. The 1000 frames that then arrive would need 4000 bytes.
    AudioWriter writer(folder / "x.wav", "OUT x.wav", 2, 44100, SampleFormat::kPcm16, 100, 2000);
    EXPECT_FALSE(writer.IsRf64());
    try
    {
        WriteAll(writer, channels);
        ADD_FAILURE() << "4000 bytes went into a file that holds 2000";
    }
    catch (const CommandError& e)
    {
        // The message starts with the label given to the constructor, then says that the input was
        // at fault and not the disk.
        EXPECT_NE(std::string(e.what()).find("OUT x.wav: the input runs longer"), std::string::npos)
            << e.what();
    }
    // A length of -1 means unknown. The temporary writer is asked for its format and destroyed at
    // once, without a Close.
    EXPECT_TRUE(AudioWriter(folder / "y.wav", "y.wav", 2, 44100, SampleFormat::kFloat, -1).IsRf64());
}

// A file whose header announces fewer frames than were written (as a wrapped 32-bit size does)
// is never taken for finished.
TEST_F(AppFiles, FileThatReadsBackShortIsRefused)
{
    WriteFloat("x.wav", Noise(2, 1000));
    // The untouched file must pass first, so that each failure below has a single cause: the wrong
    // channel count, the wrong rate, then the wrong length.
    EXPECT_NO_THROW(VerifyAudioFile(folder / "x.wav", "OUT x.wav", 2, 44100, 1000));
    EXPECT_THROW(VerifyAudioFile(folder / "x.wav", "OUT x.wav", 1, 44100, 1000), CommandError);
    EXPECT_THROW(VerifyAudioFile(folder / "x.wav", "OUT x.wav", 2, 48000, 1000), CommandError);

    std::string bytes = FileBytes(folder / "x.wav");
    // The four letters of the chunk's name are followed by its 32-bit size, which is why the patch
    // goes to data + 4. The ASSERT stops the test if the name is not found, before the offset is
    // used.
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // 100 frames of two 4-byte samples. The samples of all 1000 frames stay in the file; only the
    // announced size shrinks. It is copied in the machine's own byte order, which must be
    // little-endian to match WAV.
    const std::uint32_t wrapped = 100 * 8; // what remains of the size after a wrap
    std::memcpy(&bytes[data + 4], &wrapped, 4);
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // file is verified.
    std::ofstream(folder / "x.wav", std::ios::binary | std::ios::trunc) << bytes;
    try
    {
        VerifyAudioFile(folder / "x.wav", "OUT x.wav", 2, 44100, 1000);
        ADD_FAILURE() << "a file that reads back as 100 frames passed for 1000";
    }
    catch (const CommandError& e)
    {
        // kFailure, not kUsage: the command line was fine, it is the output that went wrong.
        EXPECT_EQ(e.ExitStatus(), CommandError::kFailure);
        EXPECT_NE(std::string(e.what()).find("OUT x.wav: the finished file reads back as 100 frames"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(AppFiles, SidechainContinuesAsSilence)
{
    // Each frame averages to 0.5, for example (0.25 + 0.75) / 2 in the first. Any sample other
    // than 0.5 or 0 below is therefore an error.
    WriteFloat("sc.wav", {{0.25f, 0.5f, 0.75f}, {0.75f, 0.5f, 0.25f}});
    SidechainSource source(folder / "sc.wav", 44100, "in.wav");
    EXPECT_EQ(source.FileChannels(), 2);
    // Filled with 9 so that samples the source fails to write stand out. Silence has to be written
    // as zeros; leaving the old buffer contents would feed stale audio to the detector.
    float mono[5] = {9.f, 9.f, 9.f, 9.f, 9.f};
    source.Read(mono, 2);
    EXPECT_EQ(mono[0], 0.5f);
    EXPECT_EQ(mono[1], 0.5f);
    // Two of the three frames are used up, so this read gets the last one and then four zeros. The
    // shortfall is no error, and the caller always gets a full block.
    source.Read(mono, 5);
    const float expected[5] = {0.5f, 0.f, 0.f, 0.f, 0.f};
    EXPECT_EQ(std::memcmp(mono, expected, sizeof mono), 0);
}

// The inner block ends the OutputFile without a Commit, as an exception during a render would. Its
// destructor has to remove the temporary file, and the target name must never have appeared.
TEST_F(AppFiles, UncommittedOutputLeavesNothing)
{
    {
        OutputFile file(folder / "out.wav", "OUT", false);
        std::ofstream(file.TempPath()) << "half";
        EXPECT_EQ(folder.Names().size(), 1u); // the hidden temporary file
    }
    EXPECT_TRUE(folder.Names().empty());
}

// After the commit the folder holds the target alone: the temporary file was moved, not copied.
// The destructor that runs afterwards must leave the committed file in place.
TEST_F(AppFiles, CommitMovesTheFileIntoPlace)
{
    {
        OutputFile file(folder / "out.txt", "OUT", false);
        std::ofstream(file.TempPath()) << "whole";
        file.Commit();
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.txt"});
    std::string text;
    std::ifstream(folder / "out.txt") >> text;
    EXPECT_EQ(text, "whole");
}

// The target does not exist when the OutputFile is made, so the constructor's check passes. The
// other file appears before the commit, which must notice it at that moment and fail rather than
// rely on the earlier check.
TEST_F(AppFiles, CommitNeverReplacesAFileThatAppearedMeanwhile)
{
    OutputFile file(folder / "out.txt", "OUT", false);
    std::ofstream(folder / "out.txt") << "theirs";
    EXPECT_THROW(file.Commit(), CommandError);
    std::string text;
    std::ifstream(folder / "out.txt") >> text;
    EXPECT_EQ(text, "theirs");
}

// The last constructor argument is the overwrite permission. Without it an existing file is
// refused at once, before any work is done; with it the old content is replaced at the commit. A
// folder is refused even with the permission.
TEST_F(AppFiles, ExistingFilesNeedOverwrite)
{
    std::ofstream(folder / "old.txt") << "old";
    EXPECT_THROW(OutputFile(folder / "old.txt", "OUT", false), CommandError);
    EXPECT_THROW(OutputFile(folder.Path(), "OUT", true), CommandError); // a folder
    {
        OutputFile file(folder / "old.txt", "OUT", true);
        std::ofstream(file.TempPath()) << "new";
        file.Commit();
    }
    std::string text;
    std::ifstream(folder / "old.txt") >> text;
    EXPECT_EQ(text, "new");
}

// Resolving a target only answers where the output would go and of what kind it is. The folder
// listing at the end shows that nothing was created, removed or replaced, whether the target was
// accepted or refused.
TEST_F(AppFiles, TargetsAreResolvedWithoutTouchingThem)
{
    std::ofstream(folder / "real.txt") << "real";
    std::filesystem::create_symlink("real.txt", folder / "link.txt");
    std::filesystem::create_symlink("gone.txt", folder / "dangling.txt");

    const OutputTarget fresh = ResolveOutputTarget(folder / "new.txt", "OUT", false);
    EXPECT_EQ(fresh.path, folder / "new.txt");
    EXPECT_EQ(fresh.kind, OutputTarget::Kind::kFile);
    // A link resolves to the file it points to, so the output goes to real.txt. Both sides are
    // canonical paths, which matters when the temporary folder itself is reached through a link.
    const OutputTarget linked = ResolveOutputTarget(folder / "link.txt", "OUT", true);
    EXPECT_EQ(linked.path, std::filesystem::canonical(folder / "real.txt").string());
    EXPECT_EQ(linked.kind, OutputTarget::Kind::kFile);

    // Each path with its overwrite permission. The link and the device exist and would need the
    // permission. The dangling link, the folder and the empty path are refused although they have
    // it.
    const std::pair<std::string, bool> refused[] = {
        {folder / "link.txt", false},
        {folder / "dangling.txt", true},
        {"/dev/null", false},
        {folder.Path(), true},
        {"", true},
    };
    for (const auto& [path, overwrite] : refused)
    {
        try
        {
            ResolveOutputTarget(path, "OUT", overwrite);
            ADD_FAILURE() << path << " was accepted";
        }
        catch (const CommandError& e)
        {
            EXPECT_EQ(e.ExitStatus(), CommandError::kUsage) << e.what();
        }
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"dangling.txt", "link.txt", "real.txt"}));
}

// A device takes the finished content at the commit; its temporary file never lies beside it.
// The node is the test's own copy of /dev/null, so that a fault never reaches the system's.
TEST_F(AppFiles, DeviceGetsItsContentAtTheCommit)
{
    // Making a device node takes privileges, and some file systems do not let one be opened. Both
    // are properties of the machine and not of the tool, so the test is skipped then instead of
    // failing.
    const std::string node = folder / "null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (not root)";
    const int probe = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        GTEST_SKIP() << "device nodes do not open on this file system";
    ::close(probe);
    // A device counts as existing, so it needs the overwrite permission like a file. Its kind is a
    // stream: content has to be written into it, because moving a file over it would replace the
    // node.
    EXPECT_EQ(ResolveOutputTarget(node, "OUT", true).kind, OutputTarget::Kind::kStream);
    EXPECT_THROW(ResolveOutputTarget(node, "OUT", false), CommandError);
    OutputFile file(node, "OUT", true);
    // The path must not begin with the test folder; rfind with position 0 gives npos then.
    EXPECT_EQ(file.TempPath().rfind(folder.Path(), 0), std::string::npos) << file.TempPath();
    std::ofstream(file.TempPath()) << "discarded";
    // "discarded" is 9 bytes long, so 9 passes and 10 throws. This size check looks at the
    // temporary file and therefore comes before the commit.
    file.ExpectSize(9);
    EXPECT_THROW(file.ExpectSize(10), CommandError);
    const std::string temp = file.TempPath();
    file.Commit();
    EXPECT_FALSE(std::filesystem::exists(temp));
    struct stat device
    {
    };
    // lstat looks at the node itself without following links. It must still be a character device;
    // a regular file here would mean that the commit had replaced it.
    ASSERT_EQ(::lstat(node.c_str(), &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"null"});
}

// Paths are compared by where they lead and not by their spelling: "/./in.wav" is the input
// itself, and "b/../a" is "a" although neither exists yet. An empty path stands for an option that
// was not given, so two empty outputs do not clash.
TEST_F(AppFiles, ClashingPathsAreRefused)
{
    std::ofstream(folder / "in.wav") << "x";
    EXPECT_THROW(RefuseClashingPaths({{"IN", folder / "in.wav"}}, {{"OUT", folder.Path() + "/./in.wav"}}),
                 CommandError);
    EXPECT_THROW(RefuseClashingPaths({}, {{"OUT", folder / "a"}, {"--meter", folder / "b/../a"}}),
                 CommandError);
    EXPECT_NO_THROW(RefuseClashingPaths({{"IN", folder / "in.wav"}, {"--state", ""}},
                                        {{"OUT", folder / "out.wav"}, {"--plot", ""}, {"--meter", ""}}));
}

// Ten milliseconds at 44100 Hz are 441 frames, so 1000 frames make two full windows and a third of
// 118. The partial window counts as well, which gives 3.
TEST(AppLevelTrack, WindowsOfTenMilliseconds)
{
    LevelTrack track(44100, 2);
    EXPECT_EQ(track.WindowFrames(), 441);
    const std::vector<float> half(1000, 0.5f), silence(1000, 0.f);
    const float* in[2] = {half.data(), silence.data()};
    track.AddInput(in, 1000);
    // Frames 500, 800 and 850 all fall in the second window, frames 441 to 881, where the
    // strongest value, -5, wins over the later -1. The first window has no report and stays at 0;
    // the third has none either and holds -5.
    track.AddGainReduction(500, -2.);
    track.AddGainReduction(800, -5.);
    track.AddGainReduction(850, -1.);
    EXPECT_EQ(track.WindowCount(), 3);
    EXPECT_DOUBLE_EQ(track.InputMeanSquare()[0], 0.125); // 0.25 in one channel of two
    EXPECT_EQ(track.OutputMeanSquare()[0], 0.);
    EXPECT_EQ(track.GainReductionDb(), (std::vector<double>{0., -5., -5.})); // strongest, then held
    // The length comes from the 1000 frames and not from the window count, which would give 30 ms
    // instead of about 22.7 ms.
    EXPECT_DOUBLE_EQ(track.Seconds(), 1000. / 44100.);
}

// Add takes a block's first frame, its length, the length of the input and the reduction in dB.
// The input ends at 250, so the block at 200 weighs 50 frames and the one at 300 weighs none. The
// average is (-200 - 600 - 50) / 250 = -3.4 dB, and the -20 of the tail does not reach the peak.
TEST(AppReductionStats, BlocksWeighByTheirFramesWithinTheInput)
{
    ReductionStats stats;
    // With nothing added the total weight is zero; the average has to be 0 and not the result of a
    // division by it.
    EXPECT_EQ(stats.Average(), 0.);
    stats.Add(0, 100, 250, -2.);
    stats.Add(100, 100, 250, -6.);
    stats.Add(200, 100, 250, -1.);  // half of it is the latency tail
    stats.Add(300, 100, 250, -20.); // all tail: not part of the input
    EXPECT_EQ(stats.Peak(), -6.);
    EXPECT_DOUBLE_EQ(stats.Average(), (-2. * 100 - 6. * 100 - 1. * 50) / 250.);
}

// Two independent runs must agree sample for sample, so the synthesis may not depend on the clock,
// a random seed or state left over from the first call. The length is 8 seconds at 44100 Hz.
TEST(AppDemoProgramme, SameSamplesEveryTime)
{
    const DemoProgramme a = SynthesiseDemoProgramme();
    const DemoProgramme b = SynthesiseDemoProgramme();
    ASSERT_EQ(a.channels.size(), 2u);
    ASSERT_EQ(a.channels[0].size(), 8u * 44100u);
    EXPECT_EQ(a.channels, b.channels);
    float peak = 0.f;
    double energyLeft = 0., energyRight = 0.;
    for (std::size_t i = 0; i < a.channels[0].size(); ++i)
    {
        peak = std::max({peak, std::fabs(a.channels[0][i]), std::fabs(a.channels[1][i])});
        energyLeft += a.channels[0][i] * a.channels[0][i];
        energyRight += a.channels[1][i] * a.channels[1][i];
    }
    // The peak is taken over both channels together, since scaling each on its own would shift the
    // stereo balance. -1 dB is a peak of about 0.891.
    EXPECT_NEAR(20. * std::log10(peak), -1., 1e-4);
    EXPECT_NE(energyLeft, energyRight); // a stereo mix, not two copies
}

} // namespace

// The three cases place the end of the file differently within a block. The expected sample is
// worked out from a running frame count, modulo the file length, so a loop that restarts with each
// block or drops a frame at the seam is caught.
TEST(AppLoopedInput, ShortFilesLoopInMemoryWithoutTheFile)
{
    struct Case
    {
        std::vector<float> samples;
        int block;
    };
    const Case cases[] = {
        {{0.25f}, 512},                            // one frame: every frame of every block is it
        {{0.1f, -0.2f, 0.3f}, 512},                // wraps within a block, at no block boundary
        {{0.5f, -0.5f, 0.25f, -0.25f, 0.125f}, 2}, // blocks shorter than the file
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.samples.size() << " frames in blocks of " << c.block);
        TempFolder folder;
        const std::string path = folder / "short.wav";
        Wav wav;
        wav.sampleRate = 48000;
        wav.channels = {c.samples, c.samples};
        // The right channel is the left one negated, so swapped or duplicated channels fail the
        // checks below.
        for (float& x : wav.channels[1])
            x = -x;
        ASSERT_TRUE(WriteWav(path, wav));
        LoopedInput input(path, "--input");
        EXPECT_TRUE(input.InMemory());
        EXPECT_EQ(input.Channels(), 2);
        EXPECT_EQ(input.SampleRate(), 48000);
        // Played from memory: the file is no longer needed, nor opened again at its end.
        ASSERT_TRUE(std::filesystem::remove(path));
        std::vector<std::vector<float>> block;
        std::size_t frame = 0;
        // Five rounds matter most for the last case: blocks of 2 over 5 frames make 10 frames, two
        // full passes, and the third block holds the last frame and the first. With 3 frames, 512
        // % 3 = 2, so the second block starts at the file's third frame.
        for (int round = 0; round < 5; ++round)
        {
            // The return value is the full block even when the file is far shorter, because the
            // loop fills it up.
            ASSERT_EQ(input.Read(block, c.block), c.block);
            for (int i = 0; i < c.block; ++i, ++frame)
            {
                const float expected = c.samples[frame % c.samples.size()];
                ASSERT_EQ(block[0][static_cast<std::size_t>(i)], expected) << "frame " << frame;
                ASSERT_EQ(block[1][static_cast<std::size_t>(i)], -expected) << "frame " << frame;
            }
        }
    }
}

// One channel with no frames. There is nothing to repeat, so Read must return 0 instead of trying
// for ever to fill the block.
TEST(AppLoopedInput, AFileWithoutAudioGivesNothing)
{
    TempFolder folder;
    Wav wav;
    wav.channels = {{}};
    ASSERT_TRUE(WriteWav(folder / "empty.wav", wav));
    LoopedInput input(folder / "empty.wav", "--input");
    std::vector<std::vector<float>> block;
    EXPECT_EQ(input.Read(block, 512), 0);
}

TEST(AppOptionNumbers, OnlyWholeNumbersPass)
{
    for (const char* text : {"0", "1.5", "-2", "1e3", "inf", "nan"})
        EXPECT_EQ(NumberTextProblem(text), "") << text;
    for (const char* text : {"", " ", "1.5x", "x", "1,5", " 1"})
        EXPECT_NE(NumberTextProblem(text), "") << '"' << text << '"';
}

} // namespace dyx::test

#endif
