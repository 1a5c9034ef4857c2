/*
 * Sends summaries to one stream and warnings and the progress bar to another, wiping the bar
 * before each printed message so the two do not mix.
 */
#include "app/console/Console.h"

#include <unistd.h>

namespace dyx
{

Console::Console(std::ostream& out, std::ostream& err, bool quiet, bool progressAllowed)
    : mOut(out), mErr(err), mQuiet(quiet), mProgressAllowed(progressAllowed && !quiet), mLine(err)
{
}

void Console::Warning(const std::string& message)
{
    // Counted even when quiet, so WarningCount() includes warnings that were not printed.
    ++mWarnings;
    if (mQuiet)
        return;
    FinishProgress();
    mErr << "dyx: warning: " << message << '\n';
}

void Console::Alert(const std::string& message)
{
    ++mWarnings;
    FinishProgress();
    mErr << "dyx: warning: " << message << '\n';
}

void Console::Info(const std::string& message)
{
    if (mQuiet)
        return;
    FinishProgress();
    mOut << message << '\n' << std::flush;
}

void Console::Progress(std::int64_t done, std::int64_t total)
{
    // Checked first, so a listener hears calls even under quiet or with a zero total.
    if (mProgressListener)
    {
        mProgressListener(done, total);
        return;
    }
    if (!mProgressAllowed || total <= 0)
        return;
    const int percent = static_cast<int>(done >= total ? 100 : done * 100 / total);
    if (percent == mLastPercent)
        return;
    mLastPercent = percent;
    mLine.Show("rendering", percent);
}

void Console::FinishProgress()
{
    // No real percentage is -1, so the next Progress() call redraws the bar.
    mLastPercent = -1;
    mLine.Wipe();
}

bool Console::StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

} // namespace dyx
