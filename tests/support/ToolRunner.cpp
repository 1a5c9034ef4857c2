#include "tests/support/ToolRunner.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dyx::test
{

namespace fs = std::filesystem;

namespace
{

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

std::string ToolPath()
{
    const std::string path = std::string(DYX_TEST_BINARY_DIR) + "/app/dyx";
    return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& workingFolder)
{
    ToolRun run;
    const std::string tool = ToolPath();
    if (tool.empty())
        return run;
    // The captures live beside the working folder, so that they never show among its files.
    const std::string outPath = workingFolder + ".stdout";
    const std::string errPath = workingFolder + ".stderr";

    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0)
    {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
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
