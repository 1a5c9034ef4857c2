#include "app/render/BatchReporter.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

namespace dyx
{

namespace
{

constexpr int kBarWidth = 40;

} // namespace

BatchReporter::BatchReporter(std::ostream& err, std::vector<double> weights, bool quiet, bool progressAllowed)
    : mErr(err), mQuiet(quiet), mProgressAllowed(progressAllowed && !quiet), mWeights(std::move(weights)),
      mFractions(mWeights.size(), 0.)
{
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
    if (!mProgressAllowed || file >= mFractions.size())
        return;
    const std::lock_guard lock(mMutex);
    mFractions[file] = std::clamp(fraction, 0., 1.);
    const double done = std::inner_product(mFractions.begin(), mFractions.end(), mWeights.begin(), 0.);
    const int percent = std::min(100, static_cast<int>(100. * done / mTotalWeight));
    const auto files = std::count(mFractions.begin(), mFractions.end(), 1.);
    if (percent == mLastPercent && files == mLastFiles)
        return;
    mLastPercent = percent;
    mLastFiles = files;
    const int filled = percent * kBarWidth / 100;
    mErr << "\rrendering [" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent << "%, "
         << files << " of " << mFractions.size() << " files done" << std::flush;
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
