#include "tests/support/ToolRunner.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace dyx::test
{

namespace fs = std::filesystem;

std::string ToolPath()
{
    const std::string path = std::string(DYX_TEST_BINARY_DIR) + "/app/dyx";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& workingFolder)
{
    const std::string tool = ToolPath();
    return tool.empty() ? ToolRun{} : RunProgram(tool, args, workingFolder);
}

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "dyx-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()))
        mPath = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code error;
    if (!mPath.empty())
        fs::remove_all(mPath, error);
}

std::vector<std::string> TempFolder::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mPath))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace dyx::test
