// The examples of the README and the guide, run as a reader types them: every block marked
// ```sh runnable, in a fresh folder per page, with the build's dyx first on PATH and the
// installed bundle on LV2_PATH (lv2file and lv2apply find DYX there).

#include "tests/support/LV2TestHost.h"
#include "tests/support/MarkdownDocument.h"
#include "tests/support/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

    std::vector<std::string> environment = LV2ToolEnvironment();
    const char* path = std::getenv("PATH");
    environment.push_back("PATH=" + std::filesystem::path(ToolPath()).parent_path().string() + ":" +
                          (path ? path : "/usr/bin:/bin"));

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
