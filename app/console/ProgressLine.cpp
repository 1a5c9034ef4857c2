#include "app/console/ProgressLine.h"

#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dyx
{

namespace
{

// What a terminal that does not say its width most likely has.
constexpr int kUsualColumns = 80;
constexpr int kLongestBar = 40;
// A shorter bar shows too little to be worth its room; the figure alone says more.
constexpr int kShortestBar = 10;
// Back to the line's start, and the line cleared to its end.
constexpr const char* kClearLine = "\r\x1b[K";

std::string Bar(int percent, int width)
{
    const int filled = percent * width / 100;
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), ' ') + "]";
}

} // namespace

ProgressLine::ProgressLine(std::ostream& err, Width width) : mErr(err), mWidth(std::move(width)) {}

void ProgressLine::Show(const std::string& label, int percent, const std::string& detail)
{
    const int columns = mWidth ? mWidth() : 0;
    mErr << kClearLine << Fit(label, percent, detail, columns > 0 ? columns : kUsualColumns) << std::flush;
    mShown = true;
}

void ProgressLine::Wipe()
{
    if (!mShown)
        return;
    mShown = false;
    mErr << kClearLine << std::flush;
}

std::string ProgressLine::Fit(const std::string& label, int percent, const std::string& detail, int columns)
{
    const int room = std::max(columns - 1, 0);
    const std::string figure = std::to_string(std::clamp(percent, 0, 100)) + "%";
    for (const std::string* tail : {&detail, static_cast<const std::string*>(nullptr)})
    {
        const std::string end = " " + figure + (tail ? *tail : std::string());
        const int bar = std::min(kLongestBar, room - static_cast<int>(label.size() + 1 + 2 + end.size()));
        if (bar >= kShortestBar)
            return label + " " + Bar(std::clamp(percent, 0, 100), bar) + end;
    }
    for (const std::string& line : {label + " " + figure + detail, label + " " + figure, figure})
        if (static_cast<int>(line.size()) <= room)
            return line;
    return figure.substr(0, static_cast<std::size_t>(room));
}

int ProgressLine::StderrColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

} // namespace dyx
