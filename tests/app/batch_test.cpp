// The dyx tool on real jobs, run as a user runs it: folders of files rendered in one command,
// integer audio that passes through unchanged, and pipes that carry nothing but audio.

#ifdef DYX_TEST_HAVE_APP
#include "app/audio/AudioReader.h"
#include "app/audio/OutputFile.h"
#include "app/console/CommandError.h"
#include "app/render/BatchRender.h"
#include "app/render/BatchReporter.h"
#include "app/render/CommitQueue.h"
#endif
#include "tests/support/Polling.h"
#include "tests/support/Process.h"
#include "tests/support/ToolFolderTest.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace dyx::test
{

namespace
{

// Runs the tool as a child process in the test's folder, then judges it by its exit status, its
// two output streams, the names left in the folder and the bytes of what it wrote. Inputs are made
// on the spot, float tones by Tone and exact integer codes by IntegerWavBytes, and renders are
// compared with other renders of the same input instead of with stored files. Status 0 means the
// job was done, 1 that some files of a batch failed while the rest were rendered, and 2 that the
// command was refused before any work. The tables of cases feed parameterised tests, one run per
// row. The last part is compiled only with DYX_TEST_HAVE_APP and calls the batch's own classes
// inside the test process.
constexpr int kRate = 44100;

// A tone swelling from quiet to loud, enough for the compressor to work on.
Wav Tone(int channels, int frames, int bitsPerSample = 32)
{
    Wav wav;
    wav.bitsPerSample = bitsPerSample;
    wav.channels.assign(static_cast<std::size_t>(channels),
                        std::vector<float>(static_cast<std::size_t>(frames)));
    // The gain climbs from 0.05 to just under 0.95 and is 0.5 half-way. The product starts from a
    // double, so i / frames is not an integer division. Channel c sounds at 220 + 110 * c Hz, so
    // swapped or mixed channels would not compare equal.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            wav.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = static_cast<float>(
                (0.05 + 0.9 * i / frames) * std::sin(2. * M_PI * (220. + 110. * c) * i / kRate));
    return wav;
}

void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    // The lowest byte goes first and bytes above the count are dropped. A code of -2 arrives as
    // 0xFFFFFFFE, and with three bytes it becomes FE FF FF, which is its 24-bit two's complement
    // form.
    for (int b = 0; b < bytes; ++b)
        out += static_cast<char>((value >> (8 * b)) & 0xFFu);
}

// Integer PCM holding exactly `codes` (interleaved): every code from the lowest to the highest
// appears, the extremes included, so that an asymmetric scale anywhere shows.
std::string IntegerWavBytes(int bits, int channels, const std::vector<std::int32_t>& codes)
{
    const int bytes = bits / 8;
    // The codes are interleaved, so their number already includes the channels. 6000 stereo frames
    // at 24 bits are 12000 codes of 3 bytes, 36000 bytes of data.
    const auto data = static_cast<std::uint32_t>(codes.size() * static_cast<std::size_t>(bytes));
    std::string out = test::WavHeader(false, channels, kRate, bits, data);
    for (std::int32_t code : codes)
        PutLe(out, static_cast<std::uint32_t>(code), bytes);
    return out;
}

std::vector<std::int32_t> AllKindsOfCodes(int bits, int channels, int frames)
{
    // 16 bits give -32768 to 32767, and 24 bits give -8388608 to 8388607. The width has to stay
    // below 32, because negating 1 << 31 does not fit in an int.
    const std::int32_t lowest = -(1 << (bits - 1));
    const std::int32_t highest = (1 << (bits - 1)) - 1;
    // The seed depends on the format alone, 162 for 16-bit stereo, so a failing case fails again
    // with the same codes on the next run.
    std::mt19937 random(static_cast<unsigned>(bits * 10 + channels));
    std::uniform_int_distribution<std::int32_t> any(lowest, highest);
    std::vector<std::int32_t> codes;
    for (int i = 0; i < frames * channels; ++i)
    {
        // Full-scale edges, the codes near zero and near the edges, and everything in between.
        const int kind = i % 8;
        // Five of every eight codes are chosen by rule and the other three are random: i = 10 is
        // kind 2 and gives highest - 10, while i = 12 is kind 4 and gives 6. In stereo the even
        // kinds fall on the first channel and the odd kinds on the second, so kind 0 puts the
        // lowest code on one and kind 1 the highest on the other.
        codes.push_back(kind == 0   ? lowest
                        : kind == 1 ? highest
                        : kind == 2 ? highest - (i % 97)
                        : kind == 3 ? lowest + (i % 89)
                        : kind == 4 ? (i % 13) - 6
                                    : any(random));
    }
    return codes;
}

class BatchTest : public ToolFolderTest
{
protected:
    // A shell line in the test's folder, for standard input from a file.
    ProgramRun Shell(const std::string& line)
    {
        // The tool's path travels in the environment, so a line can say "$DYX" in quotes and the
        // shell does not split a path that contains spaces.
        return RunProgram("/bin/sh", {"-c", line}, folder.Path(), {"DYX=" + ToolPath()});
    }
    void WriteBytes(const std::string& name, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the next line can start the tool on it. Binary mode keeps the bytes as
        // given.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // Comparing these strings covers the header as well as the samples, which is stricter than
    // ExpectSameAudio.
    std::string Bytes(const std::string& name) { return ReadWholeFile(folder / name); }
};

// The same samples, bit for bit, in the same sample format.
void ExpectSameAudio(const Wav& actual, const Wav& expected)
{
    EXPECT_EQ(actual.bitsPerSample, expected.bitsPerSample);
    EXPECT_EQ(actual.sampleRate, expected.sampleRate);
    // These two checks have to stop the function: std::mismatch below reads as many samples from
    // the actual channel as the expected one holds, and would run past the end of a shorter one.
    ASSERT_EQ(actual.channels.size(), expected.channels.size());
    ASSERT_EQ(actual.Frames(), expected.Frames());
    for (std::size_t c = 0; c < expected.channels.size(); ++c)
    {
        const auto mismatch = std::mismatch(expected.channels[c].begin(), expected.channels[c].end(),
                                            actual.channels[c].begin());
        // Only the first difference is reported. A wrong scale would differ in nearly every sample
        // and bury the useful line under thousands of failures.
        if (mismatch.first != expected.channels[c].end())
        {
            ADD_FAILURE() << "channel " << c << " frame " << (mismatch.first - expected.channels[c].begin())
                          << ": " << *mismatch.second << " instead of " << *mismatch.first;
            return;
        }
    }
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// --- Integer audio passed through ------------------------------------------------------------

struct NullCase
{
    int bits;
    int channels;
    // Adds --raw to the command; the test's name says Aligned when it is off.
    bool raw;
    const char* passThrough; // a setting under which the chain hands its input on unchanged
    const char* format;      // how the output format is asked for
};

// GoogleTest wants names that are unique within the suite and made of letters, digits or
// underscores. A 16-bit mono case with Power=Off and format same becomes
// Pcm16MonoAlignedPowerOffSame.
std::string NullCaseName(const NullCase& c)
{
    std::string name =
        "Pcm" + std::to_string(c.bits) + (c.channels == 1 ? "Mono" : "Stereo") + (c.raw ? "Raw" : "Aligned");
    // Dropping the equals sign turns Bypass=0 into Bypass0. The cast matters because isalnum is
    // undefined for a negative char.
    for (const char* p = c.passThrough; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name + (std::string(c.format) == "same" ? "Same" : "Named");
}

std::vector<NullCase> NullCases()
{
    std::vector<NullCase> cases;
    // Two depths, two channel counts, raw on or off and three settings make 24 cases. The format
    // does not double that: mono asks for "same" and stereo names its format, so both spellings
    // are covered at each depth.
    for (int bits : {16, 24})
        for (int channels : {1, 2})
            for (bool raw : {false, true})
                for (const char* passThrough : {"Bypass=0", "Power=Off", "Mix=0"})
                    cases.push_back({bits, channels, raw, passThrough, (channels == 1) ? "same" : "named"});
    return cases;
}

class NullTest : public BatchTest, public ::testing::WithParamInterface<NullCase>
{
};

TEST_P(NullTest, IntegerInputComesBackBitForBit)
{
    const NullCase& c = GetParam();
    const std::vector<std::int32_t> codes = AllKindsOfCodes(c.bits, c.channels, 6000);
    WriteBytes("in.wav", IntegerWavBytes(c.bits, c.channels, codes));
    // Either spelling ends at the input's own depth, so the output format gives no excuse for a
    // changed code.
    const std::string format = std::string(c.format) == "same" ? "same" : (c.bits == 16 ? "pcm16" : "pcm24");
    // Input=40 is there to be ignored: if the setting under test let the gain reach the output,
    // the samples could not come back unchanged.
    std::vector<std::string> args = {"render", "in.wav",   "out.wav",  "--set", c.passThrough,
                                     "--set",  "Input=40", "--format", format};
    if (c.raw)
        args.push_back("--raw");
    const ToolRun run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Contains(run.err, "clipped")) << run.err; // full scale itself is no clipping
    // Reading both files back also compares depth, rate, channel count and length, so a stream
    // that lost or gained a frame fails here too.
    ExpectSameAudio(Read("out.wav"), Read("in.wav"));
}

INSTANTIATE_TEST_SUITE_P(AppFormats, NullTest, ::testing::ValuesIn(NullCases()),
                         [](const auto& info) { return NullCaseName(info.param); });

TEST_F(BatchTest, SameFormatFollowsEachInputAndOneFileStaysFloat)
{
    WriteBytes("a16.wav", IntegerWavBytes(16, 2, AllKindsOfCodes(16, 2, 3000)));
    WriteBytes("b24.wav", IntegerWavBytes(24, 1, AllKindsOfCodes(24, 1, 3000)));
    // Tone writes 32-bit samples unless told otherwise, which makes this the float input among two
    // integer ones.
    Write("c32.wav", Tone(2, 3000));
    const ToolRun batch = Run({"render", "a16.wav", "b24.wav", "c32.wav", "-o", "out", "--jobs", "2"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const struct
    {
        const char* name;
        int bits;
    } expected[] = {{"a16", 16}, {"b24", 24}, {"c32", 32}};
    for (const auto& e : expected)
    {
        EXPECT_EQ(Read(std::string("out/") + e.name + ".wav").bitsPerSample, e.bits) << e.name;
        // The batch ran without --format. Rendering each file alone with --format same and getting
        // identical bytes shows that this is what a batch does by default.
        const ToolRun same = Run(
            {"render", std::string(e.name) + ".wav", std::string(e.name) + "-same.wav", "--format", "same"});
        ASSERT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(Bytes(std::string(e.name) + "-same.wav"), Bytes(std::string("out/") + e.name + ".wav"))
            << e.name;
        // One file without --format keeps writing float, as scripts expect.
        ASSERT_EQ(Run({"render", std::string(e.name) + ".wav", std::string(e.name) + "-default.wav"}).status,
                  0);
        EXPECT_EQ(Read(std::string(e.name) + "-default.wav").bitsPerSample, 32) << e.name;
    }
    // --format still wins in a batch.
    ASSERT_EQ(Run({"render", "a16.wav", "b24.wav", "-o", "float", "--format", "float"}).status, 0);
    EXPECT_EQ(Read("float/a16.wav").bitsPerSample, 32);
    EXPECT_EQ(Read("float/b24.wav").bitsPerSample, 32);
}

// --- Batches ------------------------------------------------------------------------------------

TEST_F(BatchTest, EveryFileRendersAsItWouldAloneAndATableSaysHow)
{
    Write("one.wav", Tone(1, 20000));
    Write("two.wav", Tone(2, 30000));
    Write("three.wav", Tone(2, 5000));
    const ToolRun run = Run({"render", "one.wav", "two.wav", "three.wav", "--out-dir", "out", "--set",
                             "Input=30", "--suffix", "-dyx", "-j", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The expected names are in alphabetical order, not in the order of the command, so three
    // comes before two.
    EXPECT_EQ(folder.Names("out"), (std::vector<std::string>{"one-dyx.wav", "three-dyx.wav", "two-dyx.wav"}));
    for (const char* name : {"one", "two", "three"})
    {
        // The lone render gets the same setting but neither suffix nor jobs, so equal bytes show
        // that those two affect the name and the scheduling and not the audio.
        ASSERT_EQ(
            Run({"render", std::string(name) + ".wav", std::string(name) + "-alone.wav", "--set", "Input=30"})
                .status,
            0);
        EXPECT_EQ(Bytes(std::string("out/") + name + "-dyx.wav"), Bytes(std::string(name) + "-alone.wav"))
            << name;
        EXPECT_TRUE(Contains(run.out, std::string(name) + ".wav")) << run.out;
    }
    EXPECT_TRUE(Contains(run.out, "file")) << run.out;
    EXPECT_TRUE(Contains(run.out, "peak GR")) << run.out;
    // 20000 frames at 44100 Hz last 0.4535 s, which prints as 0.45 s; that is the length of
    // one.wav.
    EXPECT_TRUE(Contains(run.out, "0.45 s")) << run.out; // two.wav's 30000 frames
    EXPECT_TRUE(Contains(run.out, "3 of 3 files rendered into out")) << run.out;
    // The table and the closing count go to standard output, so a batch without problems leaves
    // standard error empty.
    EXPECT_EQ(run.err, "");
}

struct MixCase
{
    const char* name;
    std::vector<std::string> inputs;
    // One failed input is enough for 1, even when the others were rendered.
    int status;
    // Kept in alphabetical order, as the folder's names are compared as a whole list:
    // TruncatedData lists cut.wav first although the command names it second.
    std::vector<std::string> outputs; // what the folder holds afterwards
    std::vector<std::string> errors;  // each on stderr
};

const MixCase kMixCases[] = {
    {"AllGood", {"good1.wav", "good2.wav"}, 0, {"good1.wav", "good2.wav"}, {}},
    {"OneUnreadable",
     {"good1.wav", "notes.txt", "good2.wav"},
     1,
     {"good1.wav", "good2.wav"},
     {"IN notes.txt: cannot read as audio", "1 of 3 files failed"}},
    {"MissingAndThreeChannels",
     {"missing.wav", "good1.wav", "three.wav"},
     1,
     {"good1.wav"},
     {"IN missing.wav: cannot read as audio", "IN three.wav: 3 channels", "2 of 3 files failed"}},
    {"NothingGood", {"notes.txt"}, 1, {}, {"1 of 1 files failed"}},
    {"TruncatedData",
     {"good1.wav", "cut.wav"},
     0, // libsndfile reads what is there: a short file is still a file
     {"cut.wav", "good1.wav"},
     {}},
};

class BatchMix : public BatchTest, public ::testing::WithParamInterface<MixCase>
{
};

TEST_P(BatchMix, BadFilesStopNothingAndLeaveNothing)
{
    const MixCase& c = GetParam();
    Write("good1.wav", Tone(1, 8000));
    Write("good2.wav", Tone(2, 9000));
    Write("three.wav", Tone(3, 100));
    std::ofstream(folder / "notes.txt") << "not audio\n";
    const std::string whole = ReadWholeFile(folder / "good1.wav");
    // The header survives the cut and still announces all 8000 frames, while only about half of
    // the samples follow it.
    WriteBytes("cut.wav", whole.substr(0, whole.size() / 2));

    std::vector<std::string> args = {"render"};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    args.insert(args.end(), {"-o", "out", "-j", "2"});
    const ToolRun run = Run(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    std::vector<std::string> outputs = folder.Names("out"); // no temporary file either
    EXPECT_EQ(outputs, c.outputs);
    for (const std::string& error : c.errors)
        EXPECT_TRUE(Contains(run.err, error)) << run.err;
    // A file under its final name must also hold audio, so an empty output left by a failed input
    // would not pass.
    for (const std::string& output : outputs)
        EXPECT_GT(Read("out/" + output).Frames(), 0u) << output;
    // Failed inputs have to show up in the table on standard output as well, besides their error
    // on standard error.
    for (const std::string& input : c.inputs)
        EXPECT_TRUE(Contains(run.out, input)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(AppBatch, BatchMix, ::testing::ValuesIn(kMixCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase
{
    const char* name;
    std::vector<std::string> args;
    // A part of the line expected on standard error, so a case can leave out the wording it does
    // not care about.
    const char* message;
};

// Several rows name files that the test does not create, such as a/x.flac, y.wav and c.wav. Their
// messages are about names and counts, so the refusal has to come before any input is opened. In
// SameNameAfterTheSuffix, a/x.wav plus -dyx gives a/x-dyx.wav, which is the second input;
// OutputOverAnInput shows that --force does not lift that refusal.
const RefusedCase kRefusedCases[] = {
    {"SameNameInTwoFolders",
     {"render", "a/x.wav", "b/x.wav", "-o", "out"},
     "IN b/x.wav and IN a/x.wav would both be written to out/x.wav"},
    {"SameNameOtherExtension",
     {"render", "a/x.wav", "a/x.flac", "-o", "out"},
     "would both be written to out/x.wav"},
    {"SameNameAfterTheSuffix",
     {"render", "a/x.wav", "a/x-dyx.wav", "-o", "a", "--suffix", "-dyx"},
     "OUT a/x-dyx.wav: is the IN file"},
    {"OutputOverAnInput", {"render", "b/x.wav", "-o", "b", "--force"}, "OUT b/x.wav: is the IN file"},
    {"ExistingOutput", {"render", "a/x.wav", "-o", "b"}, "OUT b/x.wav: exists; add --force"},
    {"StandardInputInABatch", {"render", "-", "a/x.wav", "-o", "out"}, "IN -: standard input has no name"},
    {"SidechainFromStandardInput",
     {"render", "a/x.wav", "-o", "out", "--sidechain", "-"},
     "--sidechain -: standard input can be read once"},
    {"MeterInABatch", {"render", "a/x.wav", "-o", "out", "--meter", "m.csv"}, "--meter writes one file"},
    {"PlotInABatch", {"render", "a/x.wav", "-o", "out", "--plot", "p.png"}, "--plot writes one file"},
    {"SuffixWithAFolder", {"render", "a/x.wav", "-o", "out", "--suffix", "/x"}, "--suffix /x: is added"},
    {"SuffixAlone",
     {"render", "a/x.wav", "y.wav", "--suffix", "-dyx"},
     "--suffix names the outputs of a batch"},
    {"OutDirIsAFile",
     {"render", "a/x.wav", "-o", "a/x.wav"},
     "--out-dir a/x.wav: exists and is not a folder"},
    {"ThreeFilesWithoutAFolder",
     {"render", "a/x.wav", "b/x.wav", "c.wav"},
     "3 files given: render takes IN OUT, or IN... --out-dir DIR"},
    {"OneFileWithoutAFolder", {"render", "a/x.wav"}, "1 file given"},
    {"UnknownParameterOnceForAll", {"render", "a/x.wav", "-o", "out", "--set", "Treble=1"}, "no parameter"},
    {"JobsZero", {"render", "a/x.wav", "-o", "out", "--jobs", "0"}, "--jobs"},
    {"JobsNegative", {"render", "a/x.wav", "-o", "out", "--jobs", "-2"}, "--jobs"},
    {"JobsNotANumber", {"render", "a/x.wav", "-o", "out", "-j", "many"}, "--jobs"},
    {"JobsBeyondReason", {"render", "a/x.wav", "-o", "out", "-j", "1025"}, "--jobs"},
    {"UnknownFormat", {"render", "a/x.wav", "-o", "out", "--format", "input"}, "--format"},
};

class BatchRefused : public BatchTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(BatchRefused, BeforeAnyWorkWithNothingTouched)
{
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    // These files exist before the run because several refusals depend on them: b/x.wav is both
    // the output that already exists and the input that must not be overwritten.
    Write("a/x.wav", Tone(1, 1000));
    Write("a/x-dyx.wav", Tone(1, 1000));
    Write("b/x.wav", Tone(1, 1000));
    const std::string before = Bytes("b/x.wav");
    const ToolRun run = Run(GetParam().args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, GetParam().message)) << run.err;
    // One newline means one message: a mistake that concerns the whole batch is not repeated for
    // each file.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    EXPECT_EQ(folder.Names("a"), (std::vector<std::string>{"x-dyx.wav", "x.wav"}));
    EXPECT_EQ(folder.Names("b"), (std::vector<std::string>{"x.wav"}));
    // The names alone would not reveal a file rewritten in place, so the content is compared too.
    EXPECT_EQ(Bytes("b/x.wav"), before);
}

INSTANTIATE_TEST_SUITE_P(AppBatch, BatchRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, JobsFromOneToMoreThanFilesGiveTheSameBytes)
{
    // The files alternate between mono and stereo and run from 4000 to 7000 frames, so with
    // several jobs they need not finish in the order they were given.
    for (int i = 0; i < 4; ++i)
        Write("f" + std::to_string(i) + ".wav", Tone(1 + i % 2, 4000 + 1000 * i));
    std::vector<std::string> reference;
    // Seven jobs for four files covers the case of more workers than work.
    for (const char* jobs : {"1", "2", "7"})
    {
        const std::string out = std::string("out") + jobs;
        const ToolRun run = Run({"render", "f0.wav", "f1.wav", "f2.wav", "f3.wav", "-o", out, "--jobs", jobs,
                                 "--set", "Input=35"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> bytes;
        for (const std::string& name : folder.Names(out))
            bytes.push_back(Bytes(out + "/" + name));
        // The count is checked first so that a missing file is reported as such. The listing's
        // order is the same for each folder, so equal positions hold the same file.
        ASSERT_EQ(bytes.size(), 4u) << jobs;
        // The run with one job becomes the reference and is compared with itself; the later runs
        // are measured against it.
        if (reference.empty())
            reference = bytes;
        EXPECT_EQ(bytes, reference) << "--jobs " << jobs;
    }
}

TEST_F(BatchTest, ForceReplacesExistingOutputs)
{
    Write("x.wav", Tone(1, 2000));
    std::filesystem::create_directories(folder / "out");
    // The old file is stereo with 10 frames and the new one mono with 2000, so the frame count
    // tells which of them is in place.
    Write("out/x.wav", Tone(2, 10));
    const ToolRun run = Run({"render", "x.wav", "-o", "out", "--force", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Read("out/x.wav").Frames(), 2000u);
    EXPECT_EQ(folder.Names("out"), (std::vector<std::string>{"x.wav"}));
}

// A signal while two files are half-way leaves neither of their temporary files, nor any output.
TEST_F(BatchTest, InterruptionRemovesEveryUnfinishedFileOfTheBatch)
{
    // Each input lasts 20 s, which makes an output of 882000 frames of 8 bytes, about 7 MB. That
    // leaves plenty still to write when the signal comes.
    for (int i = 0; i < 4; ++i)
        Write("long" + std::to_string(i) + ".wav", Tone(2, 20 * kRate));
    std::filesystem::create_directories(folder / "out");
    // Blocks of 64 frames and oversampling add work per second of audio, which widens the time in
    // which both jobs can be caught half-way.
    ToolProcess tool({"render", "long0.wav", "long1.wav", "long2.wav", "long3.wav", "-o", "out", "-j", "2",
                      "--block", "64", "--set", "Oversampling=On"},
                     folder.Path());
    const auto twoInFlight = [&]
    {
        int growing = 0;
        for (const std::string& name : folder.Names("out"))
        {
            std::error_code error;
            // Names that start with a dot are the unfinished outputs. Past 262144 bytes, about
            // 0.74 s of stereo float, a file is clearly under way and yet less than 4 percent
            // complete.
            growing +=
                (name[0] == '.' && std::filesystem::file_size(folder / ("out/" + name), error) > (1u << 18))
                    ? 1
                    : 0;
        }
        return growing == 2;
    };
    // The wait also ends when the tool does, so a batch that finished or failed early is reported
    // by the next check at once instead of after a minute.
    ASSERT_TRUE(PollUntil([&] { return twoInFlight() || !tool.Running(); }, std::chrono::seconds(60),
                          std::chrono::milliseconds(1)));
    ASSERT_TRUE(tool.Running()) << "the batch ended before both files were under way";
    tool.Signal(SIGTERM);
    const ToolEnd end = tool.Wait();
    // The tool must be seen to end by the signal itself and not by an ordinary exit code, so that
    // a calling shell or script can tell it was interrupted.
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_TRUE(Contains(end.err, "interrupted by SIGTERM; the unfinished outputs were removed")) << end.err;
    EXPECT_EQ(folder.Names("out"), std::vector<std::string>{});
}

// --- Pipes ------------------------------------------------------------------------------------

TEST_F(BatchTest, DashAsOutWritesTheWavToStandardOutputAndNothingElse)
{
    Write("in.wav", Tone(2, 12000));
    ASSERT_EQ(Run({"render", "in.wav", "file.wav", "--set", "Input=30"}).status, 0);
    // Both spellings of standard output are tried. /dev/stdout is a path that already exists,
    // hence the --force.
    for (const std::vector<std::string>& out :
         {std::vector<std::string>{"-"}, std::vector<std::string>{"/dev/stdout", "--force"}})
    {
        std::vector<std::string> args = {"render", "in.wav", "--set", "Input=30"};
        args.insert(args.end(), out.begin(), out.end());
        const ToolRun run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, Bytes("file.wav")) << out[0]; // the WAV, whole, and nothing else
        // 12000 frames at 44100 Hz last 0.27 s. The summary moves to standard error here because
        // standard output is carrying the audio.
        EXPECT_TRUE(Contains(run.err, "0.27 s stereo at 44100 Hz")) << run.err;
    }
    // The listing also shows that no file called "-" was created.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"file.wav", "in.wav"}));
}

TEST_F(BatchTest, WarningsGoToStderrWhileAudioGoesToStdout)
{
    Write("in.wav", Tone(1, 3000));
    const ToolRun run = Run({"render", "in.wav", "-", "--set", "Input=99", "--format", "pcm16"});
    ASSERT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
    // output begins with RIFF and no warning came before it.
    EXPECT_EQ(run.out.rfind("RIFF", 0), 0u);
    EXPECT_FALSE(Contains(run.out, "limited"));
    EXPECT_TRUE(Contains(run.err, "Input takes 0 dB to 60 dB; limited to 60 dB")) << run.err;
}

TEST_F(BatchTest, StandardInputFeedsInOrSidechainButNotBoth)
{
    Write("in.wav", Tone(2, 6000));
    Write("key.wav", Tone(1, 6000));
    const std::string dyx = "\"$DYX\" render ";
    // The render that takes both files by name is the reference. The next two each move one of
    // them to standard input and must produce the same bytes.
    ASSERT_EQ(Shell(dyx + "in.wav by-name.wav --sidechain key.wav --set Sidechain=On -q").status, 0);
    ASSERT_EQ(Shell(dyx + "- from-stdin.wav --sidechain key.wav --set Sidechain=On -q < in.wav").status, 0);
    ASSERT_EQ(Shell(dyx + "in.wav key-from-stdin.wav --sidechain - --set Sidechain=On -q < key.wav").status,
              0);
    EXPECT_EQ(Bytes("from-stdin.wav"), Bytes("by-name.wav"));
    EXPECT_EQ(Bytes("key-from-stdin.wav"), Bytes("by-name.wav"));

    const ProgramRun both = Shell(dyx + "- both.wav --sidechain - < in.wav");
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(Contains(both.err, "IN - and --sidechain - both read standard input")) << both.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "both.wav"));

    // From a pipe into a pipe: the audio goes through whole.
    const ProgramRun piped = Shell("cat in.wav | " + dyx + "- - | cat > piped.wav");
    // A shell reports the status of the last command in a pipeline, here cat, so it is the byte
    // comparison below that shows whether the render itself worked.
    ASSERT_EQ(piped.status, 0) << piped.err;
    ASSERT_EQ(Run({"render", "in.wav", "plain.wav"}).status, 0);
    EXPECT_EQ(Bytes("piped.wav"), Bytes("plain.wav"));
}

#ifdef DYX_TEST_HAVE_APP
// --- The batch's parts on their own -----------------------------------------------------------

// The figure and the file count of the bar as last drawn.
struct BarReading
{
    // Both figures stay at -1 when no bar was drawn, which matches no expected value.
    int percent = -1;
    int filesDone = -1;
};

BarReading LastBar(const std::string& drawn)
{
    BarReading reading;
    // The bar is drawn again and again into the same text, so the last match is the newest one.
    // From "] 45%, 0 of" the scan takes 45 and 0.
    const std::size_t bar = drawn.rfind("] ");
    if (bar != std::string::npos)
        std::sscanf(drawn.c_str() + bar, "] %d%%, %d of", &reading.percent, &reading.filesDone);
    return reading;
}

struct ProgressCase
{
    const char* name;
    // One weight per file; a file's index here is the number used in steps.
    std::vector<double> weights;
    std::vector<std::pair<std::size_t, double>> steps; // file, fraction done
    int percent;
    int filesDone;
};

// The percentage is the sum of weight times fraction over the sum of weights: 90 * 0.5 of 100
// gives 45, and 5 + 5 of 100 gives 10. Without weights, one of two equal files gives 50. A weight
// that is not a number counts as 0, which leaves 3 of 4, or 75.
const ProgressCase kProgressCases[] = {
    // One long file among short ones: its half is most of the batch.
    {"LongFileHalfDone", {90., 5., 5.}, {{0, 0.5}}, 45, 0},
    {"ShortFilesDone", {90., 5., 5.}, {{1, 1.}, {2, 1.}}, 10, 2},
    {"EverythingDone", {90., 5., 5.}, {{2, 1.}, {0, 1.}, {1, 1.}}, 100, 3},
    // A finished file too short to move the figure still counts as done.
    {"TinyFileDone", {1e9, 1.}, {{1, 1.}}, 0, 1},
    // Nothing to weigh by: every file alike.
    {"NoWeights", {0., 0.}, {{0, 1.}}, 50, 1},
    {"NotANumberWeighsNothing", {std::nan(""), 3., 1.}, {{1, 1.}}, 75, 1},
};

class BatchProgress : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(BatchProgress, TheBarWeighsEachFileByItsFrames)
{
    const ProgressCase& c = GetParam();
    std::ostringstream err;
    // A terminal wide enough for the whole bar, whatever the one running the tests is.
    BatchReporter reporter(err, c.weights, false, true, [] { return 200; });
    // A fraction of 1 is what makes a file count as done, so the half-finished long file leaves
    // the count at 0.
    for (const auto& [file, fraction] : c.steps)
        reporter.FileProgress(file, fraction);
    const BarReading bar = LastBar(err.str());
    EXPECT_EQ(bar.percent, c.percent) << err.str();
    EXPECT_EQ(bar.filesDone, c.filesDone) << err.str();
}

INSTANTIATE_TEST_SUITE_P(AppBatch, BatchProgress, ::testing::ValuesIn(kProgressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, WeightsAreTheInputsFramesWithoutOpeningAFifo)
{
    Write("long.wav", Tone(2, 44100));
    Write("short.wav", Tone(1, 4410));
    std::ofstream(folder / "notes.txt") << "not audio\n";
    // Opening a FIFO without a writer would wait for ever; its data could be read only once anyway.
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    // The weights are frames and not samples: the stereo file of 44100 frames weighs 44100, not
    // 88200. The FIFO gets the mean of the other three, 48511 / 3, about 16170.33.
    const std::vector<double> weights = BatchWeights({{folder / "long.wav", "a"},
                                                      {folder / "short.wav", "b"},
                                                      {folder / "notes.txt", "c"},
                                                      {folder / "pipe.wav", "d"}});
    // The unreadable file costs next to nothing; the FIFO counts as an average file.
    EXPECT_EQ(weights, (std::vector<double>{44100., 4410., 1., (44100. + 4410. + 1.) / 3.}));
}

TEST_F(BatchTest, CommitQueuePutsFilesInPlaceAndSaysWhichFailed)
{
    // Success is reported as an empty string, so the slots start with other text; a callback that
    // did not run would otherwise look like a success. The vector is declared outside the block so
    // that it outlives the queue whose callbacks write to it.
    std::vector<std::string> errors(3, "not heard");
    {
        CommitQueue commits;
        for (int n = 0; n < 3; ++n)
        {
            std::vector<std::unique_ptr<OutputFile>> files;
            files.push_back(
                std::make_unique<OutputFile>(folder / ("out" + std::to_string(n) + ".txt"), "OUT", false));
            // The content is written to the temporary path; the final name is left for the queue
            // to fill.
            std::ofstream(files.back()->TempPath()) << "new " << n;
            // Someone else's file appears under the second name meanwhile, and stays.
            if (n == 1)
                std::ofstream(folder / "out1.txt") << "theirs";
            // n is captured by value because the loop moves on, and each callback writes its own
            // slot. For the second file the clash arises after its OutputFile was made, so it has
            // to be noticed when the file is put in place.
            commits.Add(std::move(files), [&errors, n](const std::string& error) { errors[n] = error; });
        }
        // The results are read after this call, when the queue has dealt with all three files.
        commits.Finish();
    }
    EXPECT_EQ(errors[0], "");
    EXPECT_TRUE(Contains(errors[1], "appeared while the tool was working")) << errors[1];
    EXPECT_EQ(errors[2], "");
    // No temporary file is left behind.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out0.txt", "out1.txt", "out2.txt"}));
    EXPECT_EQ(Bytes("out0.txt"), "new 0");
    EXPECT_EQ(Bytes("out1.txt"), "theirs");
    EXPECT_EQ(Bytes("out2.txt"), "new 2");
}

// libsndfile keeps a failed open's reason in one place for the whole process: two jobs failing
// at the same moment must each still read their own reason.
TEST_F(BatchTest, EachFailedOpenNamesItsOwnReasonWhileOthersFail)
{
    std::ofstream(folder / "notes.txt") << "not audio at all, just some text\n";
    const struct
    {
        std::string path;
        // A part that both spellings, "Format" and "format", contain.
        std::string reason;
    } kinds[] = {{folder / "missing.wav", "No such file or directory"}, {folder / "notes.txt", "ormat"}};
    // Each thread appends to its own vector, so the two need no lock between them.
    std::vector<std::string> wrong[2];
    std::vector<std::thread> jobs;
    for (int k = 0; k < 2; ++k)
        jobs.emplace_back(
            [&, k]
            {
                // Mixed-up reasons would depend on timing, so each thread fails many times over to
                // give the two a fair chance to collide.
                for (int i = 0; i < 20000; ++i)
                {
                    try
                    {
                        // Neither path can be opened as audio, so getting past the constructor is
                        // itself recorded as an error.
                        AudioReader reader(kinds[k].path, "IN");
                        wrong[k].push_back("opened");
                    }
                    catch (const CommandError& e)
                    {
                        // Three wrong messages per thread are enough to show what was mixed up.
                        if (!Contains(e.what(), kinds[k].reason) && wrong[k].size() < 3)
                            wrong[k].push_back(e.what());
                    }
                }
            });
    // Both threads must have ended before their vectors are read.
    for (std::thread& job : jobs)
        job.join();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(wrong[0].empty()) << wrong[0].front();
    EXPECT_TRUE(wrong[1].empty()) << wrong[1].front();
}
#endif

} // namespace

} // namespace dyx::test
