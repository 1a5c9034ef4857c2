/*
 * Runs xdotool through RunProgram, as a checked command or as a window search.
 */
#include "tests/support/Xdotool.h"

#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dyx::test
{

void Xdotool::operator()(const std::vector<std::string>& args) const
{
    const ProgramRun run = RunProgram("xdotool", args, mFolder);
    ASSERT_EQ(run.status, 0) << run.err;
}

unsigned long Xdotool::Search(const std::vector<std::string>& criteria) const
{
    std::vector<std::string> args = {"search"};
    args.insert(args.end(), criteria.begin(), criteria.end());
    // strtoul stops at the newline after the first window number, and empty output gives 0.
    return std::strtoul(RunProgram("xdotool", args, mFolder).out.c_str(), nullptr, 10);
}

} // namespace dyx::test
