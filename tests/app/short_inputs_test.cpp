// Inputs that hold fewer frames than their header announces, whether cut short before the render
// or shrinking while it reads them: the render completes with what could be read, writes the
// output, says so on stderr (even with --quiet) and in a batch's table, and exits 0.

#include "tests/support/Polling.h"
#include "tests/support/ToolFolderTest.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr std::size_t kWavHeader = 44; // the test writer's 16-bit PCM header
constexpr std::size_t kFrameBytes = 4; // 16-bit stereo

Wav Tone16(std::size_t frames)
{
    Wav wav;
    wav.sampleRate = kRate;
    wav.bitsPerSample = 16;
    wav.channels.assign(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < 2; ++c)
            wav.channels[c][i] =
                static_cast<float>(0.5 * std::sin(2. * M_PI * (220. + 110. * c) * i / kRate));
    return wav;
}

// The read position of the process's descriptor open on `path`; nothing while it has none.
std::optional<long long> ReadPosition(pid_t pid, const std::string& path)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    for (const fs::directory_entry& fd : fs::directory_iterator(proc + "/fd", error))
    {
        std::error_code unreadable;
        if (fs::read_symlink(fd.path(), unreadable) != target)
            continue;
        std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
        for (std::string key; info >> key;)
            if (key == "pos:")
            {
                long long position = 0;
                info >> position;
                return position;
            }
    }
    return std::nullopt;
}

struct ShortCase
{
    const char* name;
    bool shrinking; // cut while the render reads it; else cut before
    bool batch;
    bool quiet;
};

const ShortCase kCases[] = {
    {"LyingHeader", false, false, false},        {"LyingHeaderQuiet", false, false, true},
    {"LyingHeaderInABatch", false, true, false}, {"LyingHeaderInAQuietBatch", false, true, true},
    {"ShrinkingWhileRead", true, false, false},  {"ShrinkingInABatch", true, true, false},
};

class ShortInput : public ToolFolderTest, public ::testing::WithParamInterface<ShortCase>
{
protected:
    std::vector<std::string> Command(const std::string& input, const std::string& output) const
    {
        const ShortCase& c = GetParam();
        std::vector<std::string> args = {"render", input};
        if (c.batch)
            args.insert(args.end(), {"in/whole.wav", "-o", "out", "-j", "1"});
        else
            args.push_back(output);
        if (c.quiet)
            args.push_back("-q");
        return args;
    }
};

TEST_P(ShortInput, RendersWhatWasReadAndSaysSo)
{
    const ShortCase& c = GetParam();
    // Two minutes when the file shrinks under the render (time enough to catch it reading), one
    // second cut to about half when the header lies from the start.
    const std::size_t announced = c.shrinking ? 120u * kRate : kRate;
    fs::create_directory(folder / "in");
    Write("in/cut.wav", Tone16(announced));
    Write("in/whole.wav", Tone16(kRate / 4));
    const std::string output = c.batch ? "out/cut.wav" : "cut-out.wav";

    ToolEnd end;
    std::size_t read = 0;
    if (!c.shrinking)
    {
        fs::resize_file(folder / "in/cut.wav", 100001);
        read = (100001 - kWavHeader) / kFrameBytes;
        const ToolRun run = Run(Command("in/cut.wav", output));
        end = {true, run.status, 0, run.out, run.err};
    }
    else
    {
        ToolProcess tool(Command("in/cut.wav", output), folder.Path());
        ASSERT_TRUE(tool.Started());
        // Once it has read a little, the file is cut to one second, behind what was read.
        ASSERT_TRUE(
            PollUntil([&] { return ReadPosition(tool.Pid(), folder / "in/cut.wav").value_or(0) > (1 << 20); },
                      20s, 1ms));
        tool.Signal(SIGSTOP);
        const long long position = ReadPosition(tool.Pid(), folder / "in/cut.wav").value_or(0);
        ASSERT_LT(position, static_cast<long long>(kWavHeader + announced * kFrameBytes))
            << "read to the end";
        fs::resize_file(folder / "in/cut.wav", kWavHeader + kRate * kFrameBytes);
        ::kill(tool.Pid(), SIGCONT);
        end = tool.Wait();
    }
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0) << end.err;

    Wav rendered;
    ASSERT_TRUE(ReadWav(folder / output, rendered)) << end.err;
    if (c.shrinking)
    {
        read = rendered.Frames();
        EXPECT_GE(read, static_cast<std::size_t>(kRate));
        EXPECT_LT(read, announced);
    }
    EXPECT_EQ(rendered.Frames(), read);
    const std::string warning = "dyx: warning: IN in/cut.wav: " + std::to_string(read) + " of the " +
                                std::to_string(announced) + " frames its header announces could be read";
    EXPECT_NE(end.err.find(warning), std::string::npos) << end.err;
    if (c.batch && !c.quiet)
    {
        EXPECT_NE(
            end.out.find("short: " + std::to_string(read) + " of " + std::to_string(announced) + " frames"),
            std::string::npos)
            << end.out;
        EXPECT_NE(end.out.find("2 of 2 files rendered into out, 1 of them from inputs cut short"),
                  std::string::npos)
            << end.out;
    }
    if (c.quiet)
    {
        EXPECT_TRUE(end.out.empty()) << end.out;
    }
}

INSTANTIATE_TEST_SUITE_P(AppShortInputs, ShortInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What was read renders as it would have in the whole file: the start of the whole file's
// render, sample for sample, and no warning for an input that holds what it announces.
class CutInput : public ToolFolderTest
{
};

TEST_F(CutInput, RendersAsTheStartOfTheWholeOne)
{
    Write("whole.wav", Tone16(kRate));
    fs::copy_file(folder / "whole.wav", folder / "cut.wav");
    fs::resize_file(folder / "cut.wav", 100001);
    const ToolRun whole = Run({"render", "whole.wav", "whole-out.wav", "--set", "Input=20"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err.find("warning"), std::string::npos) << whole.err;
    ASSERT_EQ(Run({"render", "cut.wav", "cut-out.wav", "--set", "Input=20"}).status, 0);
    const Wav a = Read("whole-out.wav");
    const Wav b = Read("cut-out.wav");
    ASSERT_EQ(b.Frames(), (100001 - kWavHeader) / kFrameBytes);
    for (std::size_t ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(std::equal(b.channels[ch].begin(), b.channels[ch].end(), a.channels[ch].begin())) << ch;
}

} // namespace

} // namespace dyx::test
