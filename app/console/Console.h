#pragma once

#include "app/console/ProgressLine.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>

namespace dyx
{

// The tool's messages besides errors: warnings and the summary go out unless --quiet; the
// progress bar only when stderr is a terminal.
class Console
{
public:
    Console(std::ostream& out, std::ostream& err, bool quiet, bool progressAllowed);

    void Warning(const std::string& message);
    // A warning about the result itself (an input cut short), which --quiet does not silence:
    // quiet leaves out progress and what went as asked, never that a file is not what it seemed.
    void Alert(const std::string& message);
    void Info(const std::string& message);

    // Redraws the bar (as wide as the terminal allows) when the whole-percent figure changes;
    // FinishProgress() wipes it. With a listener,
    // the listener hears every call instead (a batch draws one bar for all its files).
    void Progress(std::int64_t done, std::int64_t total);
    void SetProgressListener(std::function<void(std::int64_t done, std::int64_t total)> listener)
    {
        mProgressListener = std::move(listener);
    }
    void FinishProgress();

    bool Quiet() const { return mQuiet; }
    int WarningCount() const { return mWarnings; }

    // True when stderr is a terminal: the one case where a progress bar helps.
    static bool StderrIsTerminal();

private:
    std::ostream& mOut;
    std::ostream& mErr;
    bool mQuiet;
    bool mProgressAllowed;
    ProgressLine mLine;
    int mLastPercent = -1;
    int mWarnings = 0;
    std::function<void(std::int64_t, std::int64_t)> mProgressListener;
};

} // namespace dyx
