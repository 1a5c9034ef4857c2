#pragma once

#include <stdexcept>
#include <string>

namespace dyx
{

// What a command throws to end with one line on stderr. The exit status tells scripts whether the
// command line itself was wrong (2) or the work failed (1).
class CommandError : public std::runtime_error
{
public:
    static constexpr int kUsage = 2;
    static constexpr int kFailure = 1;

    CommandError(int exitStatus, const std::string& message)
        : std::runtime_error(message), mExitStatus(exitStatus)
    {
    }

    int ExitStatus() const { return mExitStatus; }

private:
    int mExitStatus;
};

// The command line asks for something impossible: a bad option value, an unknown parameter, an
// output that would destroy an input.
inline CommandError UsageError(const std::string& message)
{
    return CommandError(CommandError::kUsage, message);
}

// The work could not be done: an unreadable file, an unsupported format, a full disk.
inline CommandError Failure(const std::string& message)
{
    return CommandError(CommandError::kFailure, message);
}

} // namespace dyx
