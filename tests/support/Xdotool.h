#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dyx::test
{

// The pointer and the keyboard of the X server DISPLAY names (a test's XvfbServer), driven with
// xdotool as a user would drive them. Its output is captured beside `folder`.
class Xdotool
{
public:
    explicit Xdotool(std::string folder) : mFolder(std::move(folder)) {}

    // Runs xdotool with these arguments (one command or a chain); an xdotool that fails or is
    // missing fails the calling test with what it printed.
    void operator()(const std::vector<std::string>& args) const;
    // The first window `xdotool search` finds with these criteria; 0 when it finds none (which is
    // no failure: the window may not be there yet).
    unsigned long Search(const std::vector<std::string>& criteria) const;

private:
    std::string mFolder;
};

} // namespace dyx::test
