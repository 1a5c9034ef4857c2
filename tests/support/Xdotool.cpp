#include "tests/support/Xdotool.h"

#include "tests/support/Process.h"

#include <gtest/gtest.h>

namespace dyx::test
{

void Xdotool::operator()(const std::vector<std::string>& args) const
{
    const ProgramRun run = RunProgram("xdotool", args, mFolder);
    ASSERT_EQ(run.status, 0) << run.err;
}

} // namespace dyx::test
