#pragma once

#include "app/console/ProgressLine.h"

#include <cstddef>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace dyx
{

// What a batch shows on stderr while its files render on several threads: one progress bar for
// the whole batch (only on a terminal), each file's error as it happens, and each warning once
// (a setting the plug-in limits warns alike for every file). Every call may come from any thread.
class BatchReporter
{
public:
    // One weight per file, its share of the work (its frames): one long file among short ones
    // moves the bar as far as its length says.
    // `width` is the terminal's width, asked at every drawing of the bar.
    BatchReporter(std::ostream& err, std::vector<double> weights, bool quiet, bool progressAllowed,
                  ProgressLine::Width width = ProgressLine::StderrColumns);

    // How far file `file` has come, 0 to 1.
    void FileProgress(std::size_t file, double fraction);
    // Lines a file's Console printed ("dyx: warning: ..."); lines shown before are left out. A quiet
    // Console prints only what must be shown even then (an input cut short), so all of it shows.
    void Messages(const std::string& lines);
    // A file that failed, shown even when quiet.
    void Error(const std::string& message);
    // Wipes the bar.
    void Finish();

private:
    void ShowLocked(const std::string& line);
    void WipeLocked();

    std::mutex mMutex;
    std::ostream& mErr;
    ProgressLine mLine;
    bool mProgressAllowed;
    std::vector<double> mWeights;
    double mTotalWeight = 0.;
    std::vector<double> mFractions;
    int mLastPercent = -1;
    std::ptrdiff_t mLastFiles = -1;
    std::set<std::string> mShown;
};

} // namespace dyx
