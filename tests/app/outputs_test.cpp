// What the dyx tool does to the files it writes and to the ones already there: devices, FIFOs and
// symbolic links as outputs, names at the length limit, interruptions by signals, closed standard
// streams, a file-size limit, and byte-for-byte repeatable results.

#include "tests/support/Polling.h"
#include "tests/support/TestSignals.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dyx::test
{

namespace
{

namespace fs = std::filesystem;

constexpr int kRate = 44100;

// A stereo tone loud enough to be compressed, `seconds` long.
Wav Tone(double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    Wav wav;
    wav.channels.assign(2, std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        wav.channels[0][i] = static_cast<float>(SineAtTime(220., 0.7, t));
        wav.channels[1][i] = static_cast<float>(SineAtTime(330., 0.5, t));
    }
    return wav;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

mode_t TypeOf(const std::string& path)
{
    struct stat entry
    {
    };
    return ::lstat(path.c_str(), &entry) == 0 ? (entry.st_mode & S_IFMT) : 0;
}

// The names of hidden temporary files the tool left in `folder`.
std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".dyx-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

const std::vector<std::string> kSquash = {"--set",     "Input=30", "--set",
                                          "Ratio=8:1", "--set",    "Oversampling=Oversampling On"};

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class OutputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ToolPath().empty())
            GTEST_SKIP() << "this tree was built without the dyx tool";
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_FALSE(scratch.Path().empty());
    }

    ToolRun Run(const std::vector<std::string>& args) { return RunTool(args, folder.Path()); }
    void Write(const std::string& name, const Wav& wav) { ASSERT_TRUE(WriteWav(folder / name, wav)); }
    void WriteText(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    // The tool's temporary files for devices and FIFOs go here (TMPDIR), so that the tests see them.
    ToolSetting Setting() const
    {
        ToolSetting setting;
        setting.tmpdir = scratch.Path();
        return setting;
    }

    TempFolder folder;
    TempFolder scratch;
};

// Reads a FIFO until the tool has closed it or ended.
std::string DrainFifo(const std::string& path, ToolProcess& tool)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string bytes;
    bool writerSeen = false;
    PollUntil(
        [&]
        {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            char buffer[65536];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
            {
                writerSeen = true;
                bytes.append(buffer, static_cast<std::size_t>(n));
            }
            return n == 0 && (writerSeen || !tool.Running()); // the writer closed it, or never will open it
        },
        std::chrono::seconds(120), std::chrono::milliseconds(1));
    ::close(fd);
    return bytes;
}

struct StreamCase
{
    const char* name;
    std::vector<std::string> options; // "PIPE" stands for the FIFO or the regular file
    bool throughALink;                // the FIFO is named by a symbolic link to it
};

const StreamCase kStreamCases[] = {
    {"Out", {"render", "in.wav", "PIPE"}, false},
    {"OutAsPcm24", {"render", "in.wav", "PIPE", "--format", "pcm24"}, false},
    {"OutThroughALink", {"render", "in.wav", "PIPE"}, true},
    {"Meter", {"render", "in.wav", "out.wav", "--meter", "PIPE"}, false},
    {"Plot", {"render", "in.wav", "out.wav", "--plot", "PIPE"}, false},
    {"SavedState", {"render", "in.wav", "out.wav", "--save-state", "PIPE"}, true},
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::string> WithPipe(const std::vector<std::string>& args, const std::string& pipe)
{
    std::vector<std::string> out;
    for (const std::string& arg : args)
        out.push_back(arg == "PIPE" ? pipe : arg);
    return out;
}

class FifoOutput : public OutputsTest, public ::testing::WithParamInterface<StreamCase>
{
};

// A FIFO gets exactly the bytes a regular file would hold, and stays a FIFO; no temporary file is
// left anywhere.
TEST_P(FifoOutput, GetsTheFinishedFileAndStaysAFifo)
{
    Write("in.wav", Tone(0.5));
    const ToolRun plain = Run(Plus(WithPipe(GetParam().options, "plain"), kSquash));
    ASSERT_EQ(plain.status, 0) << plain.err;
    fs::remove(folder / "out.wav");

    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    if (GetParam().throughALink)
        fs::create_symlink("pipe", folder / "link");
    ToolProcess tool(
        Plus(Plus(WithPipe(GetParam().options, GetParam().throughALink ? "link" : "pipe"), kSquash),
             {"--force"}),
        folder.Path(), Setting());
    const std::string received = DrainFifo(folder / "pipe", tool);
    const ToolEnd end = tool.Wait();
    ASSERT_TRUE(end.exited && end.status == 0) << end.err;
    EXPECT_EQ(received.size(), Bytes(folder / "plain").size());
    EXPECT_TRUE(received == Bytes(folder / "plain"));
    EXPECT_EQ(TypeOf(folder / "pipe"), S_IFIFO);
    if (GetParam().throughALink)
    {
        EXPECT_EQ(TypeOf(folder / "link"), S_IFLNK);
    }
    EXPECT_TRUE(Leftovers(folder.Path()).empty());
    EXPECT_TRUE(scratch.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(AppOutputs, FifoOutput, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

using AppOutputs = OutputsTest;

// A character device like /dev/null. The test makes its own node (same device numbers) in its
// folder: a tool that replaced devices would then break only that node, never the system's.
TEST_F(AppOutputs, DeviceIsWrittenIntoAndStaysADevice)
{
    if (::mknod((folder / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (not root)";
    const int probe = ::open((folder / "null").c_str(), O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        GTEST_SKIP() << "device nodes do not open on this file system";
    ::close(probe);
    Write("in.wav", Tone(0.2));
    const ToolRun refused = Run({"render", "in.wav", "null"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("OUT null: exists; add --force to write into it"), std::string::npos)
        << refused.err;

    ToolProcess tool({"render", "in.wav", "null", "--force", "--meter", "meter.csv"}, folder.Path(),
                     Setting());
    const ToolEnd end = tool.Wait();
    EXPECT_TRUE(end.exited && end.status == 0) << end.err;
    EXPECT_EQ(TypeOf(folder / "null"), S_IFCHR);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "meter.csv", "null"}));
    EXPECT_TRUE(scratch.Names().empty());
}

TEST_F(AppOutputs, SymbolicLinkIsFollowedAndStaysALink)
{
    Write("in.wav", Tone(0.3));
    ASSERT_EQ(Run({"render", "in.wav", "plain.wav"}).status, 0);
    fs::create_directory(folder / "takes");
    WriteText("takes/real.wav", "an older take");
    fs::create_symlink("takes/real.wav", folder / "link.wav");

    const ToolRun refused = Run({"render", "in.wav", "link.wav"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("OUT link.wav: exists; add --force"), std::string::npos) << refused.err;
    EXPECT_EQ(Bytes(folder / "takes/real.wav"), "an older take");

    const ToolRun run = Run({"render", "in.wav", "link.wav", "--force"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TypeOf(folder / "link.wav"), S_IFLNK);
    EXPECT_EQ(fs::read_symlink(folder / "link.wav"), fs::path("takes/real.wav"));
    EXPECT_TRUE(Bytes(folder / "takes/real.wav") == Bytes(folder / "plain.wav"));
    EXPECT_TRUE(Leftovers(folder.Path()).empty());
    EXPECT_EQ(folder.Names("takes"), std::vector<std::string>{"real.wav"});
}

struct RefusedCase
{
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

const RefusedCase kRefusedCases[] = {
    {"DanglingLinkAsOut",
     {"render", "in.wav", "dangling.wav", "--force"},
     "OUT dangling.wav: is a symbolic link to missing.wav, which does not exist"},
    {"DanglingLinkAsMeter",
     {"render", "in.wav", "out.wav", "--meter", "dangling.wav", "--force"},
     "--meter dangling.wav: is a symbolic link to missing.wav, which does not exist"},
    {"LinkToAFolder",
     {"render", "in.wav", "folderlink", "--force"},
     "OUT folderlink: is a folder, not a file"},
    {"Socket", {"render", "in.wav", "sock", "--force"}, "OUT sock: is a socket"},
    {"SocketAsSavedState",
     {"render", "in.wav", "out.wav", "--save-state", "sock", "--force"},
     "--save-state sock: is a socket"},
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedOutput : public OutputsTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// Refused with a usage error before any work, with everything left as it was.
TEST_P(RefusedOutput, BeforeRenderingWithNothingTouched)
{
    Write("in.wav", Tone(0.2));
    fs::create_symlink("missing.wav", folder / "dangling.wav");
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink("sub", folder / "folderlink");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder / "sock";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::vector<std::string> before = folder.Names();

    const ToolRun run = Run(GetParam().args);
    ::close(listener);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\n"), run.err.size() - 1) << run.err;
    EXPECT_EQ(folder.Names(), before);
    EXPECT_TRUE(folder.Names("sub").empty());
    EXPECT_EQ(TypeOf(folder / "dangling.wav"), S_IFLNK);
    EXPECT_EQ(TypeOf(folder / "sock"), S_IFSOCK);
}

INSTANTIATE_TEST_SUITE_P(AppOutputs, RefusedOutput, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Names up to the file system's limit work, however the temporary name's suffix fits beside them
// (in ASCII and with two-byte UTF-8 characters that must not be cut in half).
TEST_F(AppOutputs, NamesAtTheLengthLimit)
{
    Write("in.wav", Tone(0.1));
    const long longest = ::pathconf(folder.Path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 40);
    const std::string ascii = std::string(static_cast<std::size_t>(longest) - 4, 'a') + ".wav";
    // The cut for the temporary name falls inside a character: é is two bytes, from the first byte on.
    std::string accented;
    while (accented.size() + 2 + 5 <= static_cast<std::size_t>(longest))
        accented += "\xC3\xA9"; // é
    accented += std::string(static_cast<std::size_t>(longest) - accented.size() - 4, 'a') + ".wav";
    for (const std::string& name : {ascii, accented})
    {
        // One character more is beyond the limit: the name above is as long as names get.
        const ToolRun tooLong = Run({"render", "in.wav", name + "x"});
        EXPECT_NE(tooLong.status, 0) << tooLong.err;
        const ToolRun ok = Run({"render", "in.wav", name, "--force"});
        ASSERT_EQ(ok.status, 0) << ok.err;
        Wav out;
        EXPECT_TRUE(ReadWav(folder / name, out));
        EXPECT_EQ(out.Frames(), Tone(0.1).Frames());
        EXPECT_TRUE(Leftovers(folder.Path()).empty());
        fs::remove(folder / name);
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"in.wav"});
}

// The same render gives the same bytes in every file, even a second later. (The two renders use
// the same names in two folders: the plot's title names the files.)
TEST_F(AppOutputs, SameRenderSameBytes)
{
    Write("in.wav", Tone(0.5));
    const auto render = [&](const std::string& where)
    {
        fs::create_directory(folder / where);
        const ToolRun run = Run(Plus({"render", "in.wav", where + "/out.wav", "--meter", where + "/out.csv",
                                      "--plot", where + "/out.png", "--save-state", where + "/out.dyxstate"},
                                     kSquash));
        ASSERT_EQ(run.status, 0) << run.err;
    };
    render("first");
    const std::time_t first = std::time(nullptr);
    PollUntil([&] { return std::time(nullptr) != first; }, std::chrono::seconds(2),
              std::chrono::milliseconds(20));
    render("second");
    for (const char* name : {"out.wav", "out.csv", "out.png", "out.dyxstate"})
    {
        const std::string a = Bytes(folder / (std::string("first/") + name));
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == Bytes(folder / (std::string("second/") + name))) << name;
    }
}

// A demo whose targets cannot all be written changes none of them.
TEST_F(AppOutputs, DemoChecksEveryTargetBeforeWriting)
{
    for (const char* blocked : {"output.wav", "gain-reduction.png", "preset.dyxstate"})
    {
        SCOPED_TRACE(blocked);
        fs::create_directories(folder / "show");
        WriteText("show/input.wav", "the user's own input");
        fs::create_directory(folder / (std::string("show/") + blocked));
        const std::vector<std::string> before = folder.Names("show");
        const ToolRun run = Run({"demo", "show"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(std::string("show/") + blocked + ": is a folder"), std::string::npos)
            << run.err;
        EXPECT_EQ(Bytes(folder / "show/input.wav"), "the user's own input");
        EXPECT_EQ(folder.Names("show"), before);
        fs::remove_all(folder / "show");
    }
}

// A file-size limit makes writes fail: a clear failure, the old OUT kept, nothing left behind.
TEST_F(AppOutputs, FileSizeLimitFailsCleanly)
{
    Write("in.wav", Tone(2.));
    WriteText("out.wav", "the previous render");
    const std::vector<std::string> before = folder.Names();
    ToolSetting setting = Setting();
    setting.fileSizeLimit = 200000;
    ToolProcess tool({"render", "in.wav", "out.wav", "--force"}, folder.Path(), setting);
    const ToolEnd end = tool.Wait();
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.status, 1);
    EXPECT_NE(end.err.find("OUT out.wav: "), std::string::npos) << end.err;
    EXPECT_EQ(Bytes(folder / "out.wav"), "the previous render");
    EXPECT_EQ(folder.Names(), before);
}

// With stdout and stderr closed the render still finishes whole: no signal ends it, and nothing but
// the finished files is left.
TEST_F(AppOutputs, ClosedStdoutAndStderrKillNothingAndLeaveNothing)
{
    Write("in.wav", Tone(0.5));
    // Sidechain=1 without a file makes the tool warn on stderr while its outputs are pending.
    const std::vector<std::string> args = {"--set", "Sidechain=1", "--set", "Input=20"};
    ASSERT_EQ(Run(Plus({"render", "in.wav", "plain.wav", "--save-state", "plain.dyxstate"}, args)).status, 0);

    ToolSetting setting = Setting();
    setting.closedOutputs = true;
    ToolProcess loud(Plus({"render", "in.wav", "out.wav", "--save-state", "out.dyxstate"}, args),
                     folder.Path(), setting);
    const ToolEnd end = loud.Wait();
    ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
    EXPECT_EQ(end.status, 1); // the summary could not be printed
    EXPECT_TRUE(Bytes(folder / "out.wav") == Bytes(folder / "plain.wav"));
    EXPECT_TRUE(Bytes(folder / "out.dyxstate") == Bytes(folder / "plain.dyxstate"));

    ToolProcess quiet({"render", "in.wav", "quiet.wav", "--quiet"}, folder.Path(), setting);
    const ToolEnd quietEnd = quiet.Wait();
    EXPECT_TRUE(quietEnd.exited && quietEnd.status == 0);
    EXPECT_TRUE(Leftovers(folder.Path()).empty());
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.wav", "out.dyxstate", "out.wav", "plain.dyxstate",
                                                        "plain.wav", "quiet.wav"}));
}

enum class Moment
{
    kInTheBlockLoop,       // OUT's temporary file is growing
    kWhileMovingIntoPlace, // every output is finished; the tool writes into a FIFO nobody reads
};

struct SignalCase
{
    int signal;
    Moment moment;
};

std::string CaseName(const SignalCase& c)
{
    std::string name = c.signal == SIGHUP    ? "Hup"
                       : c.signal == SIGINT  ? "Int"
                       : c.signal == SIGQUIT ? "Quit"
                       : c.signal == SIGTERM ? "Term"
                                             : "Pipe";
    return name + (c.moment == Moment::kInTheBlockLoop ? "InTheBlockLoop" : "WhileMovingIntoPlace");
}

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << CaseName(c);
}

class Interrupted : public OutputsTest, public ::testing::WithParamInterface<SignalCase>
{
};

// Waits (at most a minute) until `ready` holds or the tool has ended.
template <typename Ready> bool WaitFor(ToolProcess& tool, Ready ready)
{
    bool readyWhileRunning = false;
    PollUntil([&] { return !tool.Running() || (readyWhileRunning = ready()); }, std::chrono::seconds(60),
              std::chrono::milliseconds(1));
    return readyWhileRunning;
}

std::uintmax_t LargestLeftover(const std::string& folder)
{
    std::uintmax_t largest = 0;
    for (const std::string& name : Leftovers(folder))
    {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(folder + "/" + name, error);
        largest = error ? largest : std::max(largest, size);
    }
    return largest;
}

// A signal at any moment before the final move leaves every existing file as it was, no temporary
// file anywhere, and ends the tool by that signal (SIGQUIT: exit status 131, no core file).
TEST_P(Interrupted, LeavesEveryFileAsItWas)
{
    const SignalCase c = GetParam();
    Write("in.wav", Tone(30.));
    WriteText("out.wav", "the previous render");
    WriteText("p.dyxstate", "the previous preset");
    std::vector<std::string> args = Plus({"render", "in.wav", "out.wav", "--force", "--save-state",
                                          "p.dyxstate", "--plot", "levels.png", "--block", "64"},
                                         kSquash);
    int reader = -1;
    if (c.moment == Moment::kWhileMovingIntoPlace)
    {
        // The meter log of 30 s in blocks of 64 is far larger than a pipe holds.
        ASSERT_EQ(::mkfifo((folder / "meter").c_str(), 0600), 0);
        args = Plus(args, {"--meter", "meter"});
        reader = ::open((folder / "meter").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    }
    const std::vector<std::string> before = folder.Names();

    ToolProcess tool(args, folder.Path(), Setting());
    const bool reached = c.moment == Moment::kInTheBlockLoop
                             ? WaitFor(tool, [&] { return LargestLeftover(folder.Path()) > (1u << 20); })
                             : WaitFor(tool,
                                       [&]
                                       {
                                           pollfd p{reader, POLLIN, 0};
                                           return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
                                       });
    ASSERT_TRUE(reached) << "the tool ended before the moment came";
    tool.Signal(c.signal);
    const ToolEnd end = tool.Wait();
    if (reader >= 0)
        ::close(reader);

    if (c.signal == SIGQUIT)
        EXPECT_TRUE(end.exited && end.status == 128 + SIGQUIT) << end.status << " " << end.signal;
    else
        EXPECT_EQ(end.signal, c.signal);
    EXPECT_NE(end.err.find("interrupted by SIG"), std::string::npos) << end.err;
    EXPECT_EQ(folder.Names(), before);
    EXPECT_EQ(Bytes(folder / "out.wav"), "the previous render");
    EXPECT_EQ(Bytes(folder / "p.dyxstate"), "the previous preset");
    EXPECT_TRUE(scratch.Names().empty());
}

std::vector<SignalCase> AllSignalCases()
{
    std::vector<SignalCase> cases;
    for (Moment moment : {Moment::kInTheBlockLoop, Moment::kWhileMovingIntoPlace})
        for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
            cases.push_back({signal, moment});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AppOutputs, Interrupted, ::testing::ValuesIn(AllSignalCases()),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace

} // namespace dyx::test
