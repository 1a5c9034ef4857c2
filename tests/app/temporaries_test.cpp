// The tool's temporary files when a run dies without cleaning up: the next run into the same
// folder removes what a dead run left, and only that; a live run's files stay.

#ifdef DYX_TEST_HAVE_APP
#include "app/audio/OutputFile.h"
#include "app/audio/Temporaries.h"
#endif
#include "tests/support/FifoFeed.h"
#include "tests/support/Polling.h"
#include "tests/support/ToolFolderTest.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace dyx::test
{

namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 48000;

// The names in `names` that hold ".dyx-PID-" for the process `pid`.
std::vector<std::string> TemporariesOf(const std::vector<std::string>& names, pid_t pid)
{
    std::vector<std::string> found;
    const std::string mark = ".dyx-" + std::to_string(pid) + "-";
    for (const std::string& name : names)
        if (name.find(mark) != std::string::npos)
            found.push_back(name);
    return found;
}

Wav HalfSecond()
{
    Wav wav;
    wav.channels.assign(2, std::vector<float>(kRate / 2, 0.25f));
    wav.sampleRate = kRate;
    return wav;
}

#ifdef DYX_TEST_HAVE_APP
struct NameCase
{
    std::string name;
    bool ours;
};

TEST(AppTemporaries, OnlyTheToolsOwnNamesAreRecognised)
{
    const NameCase cases[] = {
        {TemporaryName("song.wav", 0xdeadbeefu), true},
        {TemporaryName("", 0u), true},                     // a name cut to nothing
        {TemporaryName("x.dyx-3-00000000.tmp", 5u), true}, // an output named like a temporary
        {".song.wav.dyx-12-0000abcd.tmp", true},           // another run's
        {".song.wav.dyx-deadbeef.tmp", false},             // no process id
        {"song.wav.dyx-12-deadbeef.tmp", false},           // not hidden
        {".song.wav.dyx-12-DEADBEEF.tmp", false},          // not the tool's digits
        {".song.wav.dyx--deadbeef.tmp", false},            // an empty process id
        {".song.wav.dyx-1x-deadbeef.tmp", false},          // a process id with a letter
        {".song.wav.dyx-12-deadbee.tmp", false},           // seven digits
        {".song.wav.dyx-12-deadbeef.tmp.txt", false},      // something after
        {".song.wav.dyx-12-deadbeef.TMP", false},
        {"song.wav", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(IsTemporaryName(c.name), c.ours) << c.name;
    EXPECT_NE(TemporaryName("song.wav", 1u).find(".dyx-" + std::to_string(::getpid()) + "-"),
              std::string::npos);
}

TEST(AppTemporaries, OnlyFilesWhoseLockCanBeTakenAreRemoved)
{
    TempFolder folder;
    const auto make = [&](const std::string& name) { std::ofstream(folder / name) << "x"; };
    make(".abandoned.wav.dyx-12-0000abcd.tmp");
    make(".held.wav.dyx-12-0000abcd.tmp");
    make("song.wav");
    make(".song.wav.dyx-deadbeef.tmp");
    make(".notes.dyx-12-0000abcd.tmp.txt");
    make("target.wav");
    ASSERT_EQ(::symlink((folder / "target.wav").c_str(), (folder / ".link.wav.dyx-12-0000abcd.tmp").c_str()),
              0);
    fs::create_directory(folder / ".folder.dyx-12-0000abcd.tmp");
    ASSERT_EQ(::mkfifo((folder / ".pipe.wav.dyx-12-0000abcd.tmp").c_str(), 0600), 0);
    // A writer alive: the lock is held through a descriptor of its own.
    const int held = ::open((folder / ".held.wav.dyx-12-0000abcd.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(RemoveLeftoverTemporaries(folder.Path()), 1u);
    ::close(held);
    EXPECT_EQ(folder.Names(),
              (std::vector<std::string>{".folder.dyx-12-0000abcd.tmp", ".held.wav.dyx-12-0000abcd.tmp",
                                        ".link.wav.dyx-12-0000abcd.tmp", ".notes.dyx-12-0000abcd.tmp.txt",
                                        ".pipe.wav.dyx-12-0000abcd.tmp", ".song.wav.dyx-deadbeef.tmp",
                                        "song.wav", "target.wav"}));
    EXPECT_EQ(ReadWholeFile(folder / "target.wav"), "x");
    // Once its writer let go, the held one goes too.
    EXPECT_EQ(RemoveLeftoverTemporaries(folder.Path()), 1u);
}

// A batch's threads make their first files in a folder at once: the one clean-up the folder gets
// runs before any of them and takes only the dead run's file; every live one is put in place.
TEST(AppTemporaries, ThreadedFirstFilesInAFolderSurviveItsCleanUp)
{
    TempFolder folder;
    std::ofstream(folder / ".dead.wav.dyx-12-0000abcd.tmp") << "x";
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<OutputFile>> files(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                files[static_cast<std::size_t>(t)] =
                    std::make_unique<OutputFile>(folder / ("f" + std::to_string(t) + ".wav"), "OUT", false);
            });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t)
    {
        ASSERT_TRUE(files[static_cast<std::size_t>(t)]);
        std::ofstream(files[static_cast<std::size_t>(t)]->TempPath()) << t;
        files[static_cast<std::size_t>(t)]->Commit();
        expected.push_back("f" + std::to_string(t) + ".wav");
    }
    EXPECT_EQ(folder.Names(), expected);
}
#endif

class Leftovers : public ToolFolderTest
{
protected:
    void SetUp() override
    {
        ToolFolderTest::SetUp();
        fs::create_directory(folder / "in");
        fs::create_directory(folder / "out");
        Write("in/half.wav", HalfSecond());
    }
};

TEST_F(Leftovers, AKilledBatchsTemporariesGoWithTheNextRunIntoTheFolder)
{
    // Two inputs that never end, so that both files of the batch are mid-render when it is killed.
    FifoFeed first(folder / "in/first.wav"), second(folder / "in/second.wav");
    ASSERT_TRUE(first.Opened() && second.Opened());
    for (FifoFeed* feed : {&first, &second})
        ASSERT_TRUE(feed->Write(Pcm16Wav(2, kRate, kRate * 10, kRate / 10)));
    std::ofstream(folder / "out/.notes.dyx-1-00000000.tmp.txt") << "mine";
    std::ofstream(folder / "out/.older.wav.dyx-0000abcd.tmp") << "not provably anyone's";

    ToolProcess batch({"render", "in/first.wav", "in/second.wav", "-o", "out", "-j", "2"}, folder.Path());
    ASSERT_TRUE(batch.Started());
    ASSERT_TRUE(
        PollUntil([&] { return TemporariesOf(folder.Names("out"), batch.Pid()).size() == 2; }, 20s, 10ms))
        << "the batch made no temporaries";
    batch.Signal(SIGKILL);
    EXPECT_EQ(batch.Wait().signal, SIGKILL);
    EXPECT_EQ(TemporariesOf(folder.Names("out"), batch.Pid()).size(), 2u)
        << "nothing cleans up after SIGKILL";

    const ToolRun next = Run({"render", "in/half.wav", "-o", "out", "-q"});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(folder.Names("out"), (std::vector<std::string>{".notes.dyx-1-00000000.tmp.txt",
                                                             ".older.wav.dyx-0000abcd.tmp", "half.wav"}));
    EXPECT_EQ(ReadWholeFile(folder / "out/.notes.dyx-1-00000000.tmp.txt"), "mine");
}

TEST_F(Leftovers, ALiveRunBesideKeepsItsTemporariesAndFinishes)
{
    FifoFeed feed(folder / "in/live.wav");
    ASSERT_TRUE(feed.Opened());
    const int frames = kRate;
    ASSERT_TRUE(feed.Write(Pcm16Wav(2, kRate, frames, kRate / 10)));
    ToolProcess live({"render", "in/live.wav", "out/live.wav", "-q"}, folder.Path());
    ASSERT_TRUE(live.Started());
    ASSERT_TRUE(
        PollUntil([&] { return TemporariesOf(folder.Names("out"), live.Pid()).size() == 1; }, 20s, 10ms));
    const std::vector<std::string> temporaries = TemporariesOf(folder.Names("out"), live.Pid());

    // A batch and a single render into the same folder, both done while the first still runs.
    const ToolRun batch = Run({"render", "in/half.wav", "-o", "out", "-q"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    const ToolRun single = Run({"render", "in/half.wav", "out/single.wav", "-q"});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_TRUE(live.Running());
    EXPECT_EQ(TemporariesOf(folder.Names("out"), live.Pid()), temporaries);

    ASSERT_TRUE(feed.Write(std::string(static_cast<std::size_t>((frames - kRate / 10) * 4), '\0')));
    feed.Close();
    const ToolEnd end = live.Wait();
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_EQ(folder.Names("out"), (std::vector<std::string>{"half.wav", "live.wav", "single.wav"}));
    Wav rendered;
    ASSERT_TRUE(ReadWav(folder / "out/live.wav", rendered));
    EXPECT_EQ(rendered.Frames(), static_cast<std::size_t>(frames));
}

} // namespace

} // namespace dyx::test
