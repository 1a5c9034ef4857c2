// The progress bar as a person sees it in a terminal: as wide as the terminal, never wrapping,
// following a resize; and absent when stderr is not a terminal.

#ifdef DYX_TEST_HAVE_APP
#include "app/console/ProgressLine.h"
#endif
#include "tests/support/FifoFeed.h"
#include "tests/support/Polling.h"
#include "tests/support/ToolFolderTest.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dyx::test
{

namespace
{

using namespace std::chrono_literals;

constexpr int kRate = 48000;
// What the bar's every drawing starts with: back to the line's start, the line cleared.
const std::string kRedraw = "\r\x1b[K";

#ifdef DYX_TEST_HAVE_APP
struct FitCase
{
    int columns;
    int percent;
    const char* detail;
    const char* line;
};

const FitCase kFitCases[] = {
    // Wide: the whole bar and the detail.
    {200, 45, ", 3 of 8 files done",
     "rendering [##################                      ] 45%, 3 of 8 files done"},
    // Narrower: the detail goes first, then the bar shrinks.
    {40, 45, ", 3 of 8 files done", "rendering [##########             ] 45%"},
    {30, 100, "", "rendering [############] 100%"},
    // Too narrow for a bar worth the name: the figure alone.
    {20, 45, ", 3 of 8 files done", "rendering 45%"},
    {5, 100, "", "100%"},
    {1, 7, "", ""},
};

TEST(AppProgressLine, FitsTheColumnsItIsGiven)
{
    for (const FitCase& c : kFitCases)
        EXPECT_EQ(ProgressLine::Fit("rendering", c.percent, c.detail, c.columns), c.line) << c.columns;
    // Never into the last column, where a terminal wraps.
    for (int columns = 1; columns <= 250; ++columns)
        for (int percent : {0, 9, 50, 100})
        {
            const std::string line =
                ProgressLine::Fit("planning", percent, ", reading the headers of 2000 files", columns);
            EXPECT_LE(static_cast<int>(line.size()), columns - 1) << columns << ": " << line;
        }
}
#endif

// Every drawing of the bar in what a terminal received (the summary and the table, printed as
// lines of their own, hold no "%").
std::vector<std::string> BarDrawings(const std::string& screen)
{
    std::vector<std::string> drawings;
    for (std::size_t at = screen.find(kRedraw); at != std::string::npos; at = screen.find(kRedraw, at + 1))
    {
        const std::size_t start = at + kRedraw.size();
        const std::size_t end = screen.find_first_of("\r\n\x1b", start);
        const std::string drawing =
            screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (drawing.find('%') != std::string::npos)
            drawings.push_back(drawing);
    }
    return drawings;
}

// The tool on a pseudo-terminal of a given size, its stdin, stdout and stderr all the terminal.
class TerminalRun
{
public:
    TerminalRun(const std::vector<std::string>& args, const std::string& folder, int columns)
    {
        std::vector<std::string> argv = {ToolPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (std::string& arg : argv)
            pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        mPid = ::forkpty(&mMaster, nullptr, nullptr, &size);
        if (mPid == 0)
        {
            if (::chdir(folder.c_str()) == 0)
                ::execv(pointers[0], pointers.data());
            ::_exit(127);
        }
    }
    ~TerminalRun()
    {
        if (mPid > 0 && !mDone)
        {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mMaster >= 0)
            ::close(mMaster);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool Started() const { return mPid > 0 && mMaster >= 0; }
    // Takes in what the terminal has received so far, waiting up to `wait` for something.
    const std::string& Screen(std::chrono::milliseconds wait = 0ms)
    {
        pollfd ready{mMaster, POLLIN, 0};
        for (int timeout = static_cast<int>(wait.count()); ::poll(&ready, 1, timeout) > 0; timeout = 0)
        {
            char buffer[4096];
            const ssize_t n = ::read(mMaster, buffer, sizeof buffer);
            if (n <= 0)
                break; // EIO once the tool has ended and closed its side
            mScreen.append(buffer, static_cast<std::size_t>(n));
        }
        return mScreen;
    }
    void Resize(int columns)
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        ::ioctl(mMaster, TIOCSWINSZ, &size);
    }
    // Reads the terminal to the tool's end; its exit status, or -1.
    int Finish()
    {
        for (;;)
        {
            Screen(20ms);
            int status = 0;
            const pid_t got = ::waitpid(mPid, &status, WNOHANG);
            if (got == mPid)
            {
                mDone = true;
                Screen(50ms);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (got < 0 && errno != EINTR)
                return -1;
        }
    }

private:
    pid_t mPid = -1;
    int mMaster = -1;
    bool mDone = false;
    std::string mScreen;
};

Wav Tone(std::size_t frames)
{
    Wav wav;
    wav.sampleRate = kRate;
    wav.channels.assign(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        wav.channels[0][i] = wav.channels[1][i] =
            static_cast<float>(0.5 * std::sin(0.05 * static_cast<double>(i)));
    return wav;
}

struct WidthCase
{
    const char* name;
    int columns;
    bool batch;
};

const WidthCase kWidthCases[] = {
    {"Twenty", 20, false},     {"Forty", 40, false},     {"TwoHundred", 200, false},
    {"TwentyBatch", 20, true}, {"FortyBatch", 40, true}, {"TwoHundredBatch", 200, true},
};

class ProgressBar : public ToolFolderTest, public ::testing::WithParamInterface<WidthCase>
{
};

TEST_P(ProgressBar, FitsTheTerminalAndNeverWraps)
{
    const WidthCase& c = GetParam();
    Write("a.wav", Tone(5 * kRate));
    Write("b.wav", Tone(5 * kRate));
    const std::vector<std::string> args =
        c.batch
            ? std::vector<std::string>{"render", "a.wav", "b.wav", "-o", "out", "-j", "1", "--block", "64"}
            : std::vector<std::string>{"render", "a.wav", "a-out.wav", "--block", "64"};
    TerminalRun run(args, folder.Path(), c.columns);
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(run.Finish(), 0) << run.Screen();
    const std::vector<std::string> drawings = BarDrawings(run.Screen());
    ASSERT_GT(drawings.size(), 10u) << run.Screen();
    for (const std::string& drawing : drawings)
        EXPECT_LE(static_cast<int>(drawing.size()), c.columns - 1) << drawing;
    // The room there is gets used: a 40-column bar and the file count where they fit.
    const std::string& last = drawings.back();
    if (c.columns == 200)
    {
        EXPECT_NE(last.find("[" + std::string(40, '#') + "]"), std::string::npos) << last;
    }
    EXPECT_EQ(last.find(" files done") != std::string::npos, c.batch && c.columns == 200) << last;
    // Before its first file, a batch says what it is doing.
    const auto planning = std::find_if(drawings.begin(), drawings.end(),
                                       [](const std::string& d) { return d.rfind("planning ", 0) == 0; });
    EXPECT_EQ(planning != drawings.end(), c.batch) << run.Screen();
    if (c.batch && c.columns == 200 && planning != drawings.end())
    {
        EXPECT_NE(planning->find(" of 2 files"), std::string::npos) << *planning;
    }
}

INSTANTIATE_TEST_SUITE_P(AppProgress, ProgressBar, ::testing::ValuesIn(kWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ResizeCase
{
    const char* name;
    int from;
    int to;
};

class ProgressBarResize : public ToolFolderTest, public ::testing::WithParamInterface<ResizeCase>
{
};

// The input comes through a pipe a tenth at a time, so that the terminal changes size while the
// render is in the middle of it.
TEST_P(ProgressBarResize, FollowsTheTerminalsNewWidth)
{
    const ResizeCase& c = GetParam();
    const int frames = 10 * kRate;
    FifoFeed feed(folder / "in.wav");
    ASSERT_TRUE(feed.Opened());
    TerminalRun run({"render", "in.wav", "out.wav"}, folder.Path(), c.from);
    ASSERT_TRUE(run.Started());
    // In small parts, taking in the terminal between them, so that neither side waits on a full pipe.
    const auto send = [&](const std::string& bytes)
    {
        for (std::size_t at = 0; at < bytes.size(); at += 8192)
        {
            if (!feed.Write(bytes.substr(at, 8192)))
                return false;
            run.Screen();
        }
        return true;
    };
    ASSERT_TRUE(send(Pcm16Wav(2, kRate, frames, frames / 10)));
    ASSERT_TRUE(PollUntil([&] { return !BarDrawings(run.Screen()).empty(); }, 20s, 10ms)) << run.Screen();
    const std::size_t before = BarDrawings(run.Screen()).size();
    run.Resize(c.to);
    for (int tenth = 1; tenth < 10; ++tenth)
    {
        ASSERT_TRUE(send(std::string(static_cast<std::size_t>(frames / 10 * 4), '\0')));
        run.Screen(20ms);
    }
    feed.Close();
    ASSERT_EQ(run.Finish(), 0) << run.Screen();
    const std::vector<std::string> drawings = BarDrawings(run.Screen());
    ASSERT_GT(drawings.size(), before);
    // From the first drawing at the new width on (wider than the old allowed, or as narrow as the
    // new one asks, what a drawing at 200 columns never is), every one keeps to it.
    const auto fitsNew = [&](const std::string& d) { return static_cast<int>(d.size()) <= c.to - 1; };
    const auto fitsOld = [&](const std::string& d) { return static_cast<int>(d.size()) <= c.from - 1; };
    const auto first =
        std::find_if(drawings.begin() + static_cast<std::ptrdiff_t>(before), drawings.end(),
                     [&](const std::string& d) { return c.to > c.from ? !fitsOld(d) : fitsNew(d); });
    ASSERT_NE(first, drawings.end()) << "no drawing at the new width:\n" << run.Screen();
    for (auto d = first; d != drawings.end(); ++d)
        EXPECT_TRUE(fitsNew(*d)) << *d;
}

const ResizeCase kResizeCases[] = {{"Widening", 20, 200}, {"Narrowing", 200, 30}};

INSTANTIATE_TEST_SUITE_P(AppProgress, ProgressBarResize, ::testing::ValuesIn(kResizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

class NoTerminal : public ToolFolderTest
{
};

TEST_F(NoTerminal, DrawsNoBar)
{
    Write("a.wav", Tone(kRate));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"render", "a.wav", "a-out.wav"},
                                                 std::vector<std::string>{"render", "a.wav", "-o", "out"}})
    {
        const ToolRun run = Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('%'), std::string::npos) << run.err;
    }
}

} // namespace

} // namespace dyx::test
