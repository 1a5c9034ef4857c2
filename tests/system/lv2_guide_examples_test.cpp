// The examples of the README and the guide, run as a reader types them: every block marked
// ```sh runnable, in a fresh folder per page, with the build's dyx first on PATH and the
// installed bundle on LV2_PATH (lv2file and lv2apply find DYX there).

#include "tests/support/LV2TestHost.h"
#include "tests/support/MarkdownDocument.h"
#include "tests/support/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dyx::test
{

namespace
{

TEST(GuideExamples, EveryRunnableBlockRunsAsTypedWithTheInstalledTool)
{
    if (ToolPath().empty())
        GTEST_SKIP() << "this tree was built without the dyx tool";
    ASSERT_FALSE(InstalledLV2Path().empty()) << "installing the bundle failed:\n" << InstallLog();
    for (const char* program : {"sox", "lv2file", "lv2apply"})
        ASSERT_FALSE(FindProgram(program).empty())
            << program << " is not installed (tools/setup.sh test installs it)";

    // The LV2 tools load the bundle; in a sanitizer build they need its runtime preloaded, which the
    // tool, carrying its own, must not get: the tools are reached through wrappers that set it.
    TempFolder wrappers;
    std::vector<std::string> environment;
    std::string toolSettings;
    for (const std::string& entry : LV2ToolEnvironment())
    {
        if (entry.rfind("LV2_PATH=", 0) == 0)
            environment.push_back(entry);
        else
            toolSettings += "'" + entry + "' ";
    }
    for (const char* program : {"lv2file", "lv2apply"})
    {
        std::ofstream(wrappers / program)
            << "#!/bin/sh\nexec env " << toolSettings << "'" << FindProgram(program) << "' \"$@\"\n";
        std::filesystem::permissions(wrappers / program, std::filesystem::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    environment.push_back("PATH=" + std::filesystem::path(ToolPath()).parent_path().string() + ":" +
                          wrappers.Path() + ":" + (path ? path : "/usr/bin:/bin"));

    int blocksRun = 0;
    bool readmeHasOne = false;
    for (const std::filesystem::path& page : DocumentationPages())
    {
        const std::vector<RunnableBlock> blocks = RunnableBlocks(ReadWholeFile(page.string()));
        readmeHasOne = readmeHasOne || (page.filename() == "README.md" && !blocks.empty());
        TempFolder folder;
        for (const RunnableBlock& block : blocks)
        {
            const ProgramRun run =
                RunProgram("/bin/bash", {"-euo", "pipefail", "-c", block.code}, folder.Path(), environment);
            ++blocksRun;
            // A later block of the page may build on this one: stop the page at its first failure.
            ASSERT_EQ(run.status, 0) << page.filename().string() << ":" << block.line << ":\n"
                                     << block.code << "--- stderr:\n"
                                     << run.err;
        }
    }
    EXPECT_TRUE(readmeHasOne) << "the README's first steps are not marked runnable";
    EXPECT_GE(blocksRun, 10);
}

} // namespace

} // namespace dyx::test
