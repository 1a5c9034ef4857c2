#pragma once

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
    void Info(const std::string& message);

    // Redraws the bar when the whole-percent figure changes; Finish() wipes it. With a listener,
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
    int mLastPercent = -1;
    int mWarnings = 0;
    std::function<void(std::int64_t, std::int64_t)> mProgressListener;
};

} // namespace dyx
