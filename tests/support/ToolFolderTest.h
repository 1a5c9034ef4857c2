#pragma once

#include "tests/support/ToolRunner.h"
#include "tests/support/WavFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dyx::test
{

// A test of the dyx tool in a fresh folder of its own: skipped in a tree built without the tool.
class ToolFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (ToolPath().empty())
            GTEST_SKIP() << "this tree was built without the dyx tool";
        ASSERT_FALSE(folder.Path().empty());
    }

    ToolRun Run(const std::vector<std::string>& args) { return RunTool(args, folder.Path()); }
    void Write(const std::string& name, const Wav& wav) { ASSERT_TRUE(WriteWav(folder / name, wav)); }
    Wav Read(const std::string& name)
    {
        Wav wav;
        EXPECT_TRUE(ReadWav(folder / name, wav)) << name;
        return wav;
    }

    TempFolder folder;
};

} // namespace dyx::test
