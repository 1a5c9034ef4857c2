// Every source list is written out by hand, so a file nobody named is never built: a test file
// that never runs, a benchmark never timed. This test reads each C++ source of the tree against the
// CMakeLists.txt of its folder or of a folder above it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool NameEnds(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == ')' || c == '"';
}

bool NameStarts(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '(' || c == '"' || c == '/';
}

// Whether `name` stands in `text` as a word of its own: "chain_test.cpp" is not named by
// "plugin_chain_test.cpp", and "lv2/Lv2Bench.cpp" is named by "${CMAKE_CURRENT_SOURCE_DIR}/lv2/Lv2Bench.cpp".
bool Names(const std::string& text, const std::string& name)
{
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    {
        const std::size_t end = at + name.size();
        if ((at == 0 || NameStarts(text[at - 1])) && (end == text.size() || NameEnds(text[end])))
            return true;
    }
    return false;
}

// Whether a CMakeLists.txt in the file's folder, or in one above it up to `root`, names the file by
// its path from there.
bool Listed(const fs::path& root, const fs::path& file)
{
    for (fs::path folder = file.parent_path();; folder = folder.parent_path())
    {
        const fs::path lists = folder / "CMakeLists.txt";
        if (fs::exists(lists) && Names(ReadText(lists), fs::relative(file, folder).generic_string()))
            return true;
        if (folder == root || !folder.has_relative_path())
            return false;
    }
}

TEST(SourceLists, ANameCountsOnlyAsAWordOfItsOwn)
{
    struct Case
    {
        const char* text;
        const char* name;
        bool named;
    };
    const Case cases[] = {
        {"SOURCES\n    chain_test.cpp\n", "chain_test.cpp", true},
        {"SOURCES plugin_chain_test.cpp)", "chain_test.cpp", false},
        {"SOURCES chain_test.cpp.in)", "chain_test.cpp", false},
        {"add_executable(dyx ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)", "main.cpp", true},
        {"add_executable(dyx_lv2_bench lv2/Lv2Bench.cpp lv2/BenchPlugin.cpp)", "lv2/BenchPlugin.cpp", true},
        {"add_library(dyx_test_signals STATIC TestSignals.cpp)", "TestSignals.cpp", true},
        {"", "TestSignals.cpp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(c.text, c.name), c.named) << c.name << " in \"" << c.text << "\"";
}

TEST(SourceLists, EverySourceIsInTheListOfItsFolderOrOneAbove)
{
    const fs::path root = DYX_SOURCE_DIR;
    std::vector<std::string> unlisted;
    int filesRead = 0;
    for (const char* top : {"dsp", "framework", "plugin", "ui", "bindings", "app", "tests", "bench", "fuzz"})
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top))
        {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp")
                continue;
            ++filesRead;
            if (!Listed(root, entry.path()))
                unlisted.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    EXPECT_GT(filesRead, 150);
    EXPECT_TRUE(unlisted.empty()) << [&]
    {
        std::string all = "in no CMakeLists.txt:\n";
        for (const std::string& file : unlisted)
            all += file + "\n";
        return all;
    }();
}

} // namespace
