/*
 * Keeps a single progress line and the messages of several threads from garbling each other. One
 * mutex guards the fractions, the last percentage, the set of shown lines and the stream; public
 * methods take it and then call the Locked helpers, which must not lock again because std::mutex
 * is not recursive. A message wipes the bar first, and a later progress call redraws it.
 */
#include "app/BatchReporter.h"

#include <algorithm>
#include <numeric>
#include <sstream>

namespace dyx
{

namespace
{

constexpr int kBarWidth = 40;

} // namespace

BatchReporter::BatchReporter(std::ostream& err, std::size_t files, bool quiet, bool progressAllowed)
    : mErr(err), mQuiet(quiet), mProgressAllowed(progressAllowed && !quiet), mFractions(files, 0.)
{
}

void BatchReporter::FileProgress(std::size_t file, double fraction)
{
    // Read without the lock, since neither the flag nor the number of files changes after
    // construction. With no files this also returns before the division below.
    if (!mProgressAllowed || file >= mFractions.size())
        return;
    const std::lock_guard lock(mMutex);
    mFractions[file] = std::clamp(fraction, 0., 1.);
    const double total = std::accumulate(mFractions.begin(), mFractions.end(), 0.);
    // With 4 files, one finished and one half done, 1.5 / 4 gives 37 percent, and 37 * 40 / 100
    // fills 14 cells.
    const int percent = static_cast<int>(100. * total / static_cast<double>(mFractions.size()));
    if (percent == mLastPercent)
        return;
    mLastPercent = percent;
    const auto done = std::count(mFractions.begin(), mFractions.end(), 1.);
    const int filled = percent * kBarWidth / 100;
    mErr << "\rrendering [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent << "%, "
         << done << " of " << mFractions.size() << " files done" << std::flush;
}

void BatchReporter::Messages(const std::string& lines)
{
    if (mQuiet)
        return;
    const std::lock_guard lock(mMutex);
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && mShown.insert(line).second)
            ShowLocked(line);
}

void BatchReporter::Error(const std::string& message)
{
    const std::lock_guard lock(mMutex);
    ShowLocked("dyx: " + message);
}

void BatchReporter::Finish()
{
    const std::lock_guard lock(mMutex);
    WipeLocked();
}

void BatchReporter::ShowLocked(const std::string& line)
{
    WipeLocked();
    mErr << line << '\n' << std::flush;
}

void BatchReporter::WipeLocked()
{
    if (mLastPercent < 0)
        return;
    // The next update draws the bar again below the message.
    mLastPercent = -1;
    mErr << '\r' << std::string(kBarWidth + 40, ' ') << '\r' << std::flush;
}

} // namespace dyx
