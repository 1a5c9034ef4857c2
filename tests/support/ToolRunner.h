#pragma once

#include "tests/support/Process.h"

#include <string>
#include <vector>

namespace dyx::test
{

// Runs the built `dyx` as a user would, in a folder of its own, and keeps what it printed.
using ToolRun = ProgramRun;

// The tool of this build tree, or an empty string when the tree was built without it.
std::string ToolPath();

ToolRun RunTool(const std::vector<std::string>& args, const std::string& workingFolder);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    // The names in the folder, sorted (hidden files included).
    std::vector<std::string> Names() const;

private:
    std::string mPath;
};

} // namespace dyx::test
