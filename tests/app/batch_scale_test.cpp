// A batch's checks before it renders cost in proportion to its files: each path is looked at a
// few times, however many other files the batch holds. Counted in the system calls that look a
// path up, with strace, not timed (benchmarks time it: bench/batch_scale.sh).

#include "tests/support/Process.h"
#include "tests/support/ToolFolderTest.h"
#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace dyx::test
{

namespace
{

namespace fs = std::filesystem;

// The calls that look a path up (stat in all its forms, following a link, the working folder),
// summed from strace's summary table: "% time seconds usecs/call calls [errors] syscall".
long long PathLookups(const std::string& summary)
{
    long long total = 0;
    std::istringstream lines(summary);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        std::vector<std::string> word;
        for (std::string w; words >> w;)
            word.push_back(w);
        if (word.size() < 5 || word.back() == "total" ||
            word[3].find_first_not_of("0123456789") != std::string::npos)
            continue;
        total += std::stoll(word[3]);
    }
    return total;
}

class BatchScale : public ToolFolderTest
{
protected:
    // Path lookups of a whole batch of `files` hard links to one short file.
    long long LookupsFor(int files)
    {
        const std::string links = folder / ("links" + std::to_string(files));
        fs::create_directory(links);
        std::vector<std::string> args = {
            "-f",       "-c",
            "-o",       folder / "summary.txt",
            "-e",       "trace=newfstatat,statx,stat,lstat,readlink,readlinkat,getcwd",
            ToolPath(), "render"};
        for (int i = 0; i < files; ++i)
        {
            const std::string link = links + "/f" + std::to_string(i) + ".wav";
            if (::link((folder / "one.wav").c_str(), link.c_str()) != 0)
                return -1;
            args.push_back(link);
        }
        args.insert(args.end(), {"-o", folder / ("out" + std::to_string(files)), "-j", "2", "-q"});
        // A sanitizer build's leak checker cannot work under strace; the lookups are the same without it.
        const ProgramRun run =
            RunProgram(FindProgram("strace"), args, folder.Path(), {"ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(run.status, 0) << run.err;
        return PathLookups(ReadWholeFile(folder / "summary.txt"));
    }
};

TEST_F(BatchScale, EachFileCostsTheSamePathLookupsHoweverManyThereAre)
{
    if (FindProgram("strace").empty())
        GTEST_SKIP() << "strace is not installed (tools/setup.sh installs it)";
    Wav one;
    one.channels.assign(2, std::vector<float>(4800, 0.1f));
    Write("one.wav", one);
    const long long small = LookupsFor(20);
    const long long medium = LookupsFor(80);
    const long long large = LookupsFor(160);
    ASSERT_GT(small, 0);
    const double perFile = static_cast<double>(medium - small) / 60.;
    const double perFileLater = static_cast<double>(large - medium) / 80.;
    // Some twenty lookups per file (the input, its output, its folder, the sound file's own); a
    // check of every output against every input costs thousands once there are a hundred files.
    EXPECT_LE(perFile, 40.) << small << " / " << medium << " / " << large;
    EXPECT_LE(perFileLater, perFile * 1.25 + 2.) << small << " / " << medium << " / " << large;
}

} // namespace

} // namespace dyx::test
