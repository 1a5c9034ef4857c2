/*
 * Merges the progress and messages of several rendering threads into one stream, with a single
 * mutex guarding the bar and the text. Progress is a weighted sum over the files, redrawn only
 * when the visible numbers change. A message first wipes the bar, and the next progress update
 * draws it again.
 */
#include "app/render/BatchReporter.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

namespace dyx
{

BatchReporter::BatchReporter(std::ostream& err, std::vector<double> weights, bool quiet, bool progressAllowed,
                             ProgressLine::Width width)
    : mErr(err), mLine(err, std::move(width)), mProgressAllowed(progressAllowed && !quiet),
      mWeights(std::move(weights)), mFractions(mWeights.size(), 0.)
{
    // NaN, infinite and negative weights become 0, so one bad value cannot spoil the total.
    for (double& weight : mWeights)
        weight = std::isfinite(weight) && weight > 0. ? weight : 0.;
    mTotalWeight = std::accumulate(mWeights.begin(), mWeights.end(), 0.);
    // Nothing to weigh by: every file counts alike.
    if (!(mTotalWeight > 0.))
    {
        std::fill(mWeights.begin(), mWeights.end(), 1.);
        mTotalWeight = static_cast<double>(mWeights.size());
    }
}

void BatchReporter::FileProgress(std::size_t file, double fraction)
{
    // Neither value changes after construction, so both are read before locking. With no files
    // this always returns, so the division by the total below never meets zero.
    if (!mProgressAllowed || file >= mFractions.size())
        return;
    const std::lock_guard lock(mMutex);
    mFractions[file] = std::clamp(fraction, 0., 1.);
    // Weights 300 and 100 with the first file half done and the second finished give 250 of 400,
    // shown as 62 percent.
    const double done = std::inner_product(mFractions.begin(), mFractions.end(), mWeights.begin(), 0.);
    const int percent = std::min(100, static_cast<int>(100. * done / mTotalWeight));
    // The exact comparison works because clamp yields exactly 1 for a finished file.
    const auto files = std::count(mFractions.begin(), mFractions.end(), 1.);
    if (percent == mLastPercent && files == mLastFiles)
        return;
    mLastPercent = percent;
    mLastFiles = files;
    mLine.Show("rendering", percent,
               ", " + std::to_string(files) + " of " + std::to_string(mFractions.size()) + " files done");
}

void BatchReporter::Messages(const std::string& lines)
{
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

// The caller must hold mMutex, which is not recursive, so this must not lock it again.
void BatchReporter::ShowLocked(const std::string& line)
{
    WipeLocked();
    mErr << line << '\n' << std::flush;
}

void BatchReporter::WipeLocked()
{
    // The next update draws the bar again below the message.
    mLastPercent = -1;
    mLine.Wipe();
}

} // namespace dyx
