#pragma once

#include "tests/support/Polling.h"
#include "tests/support/Process.h"

#include <chrono>
#include <string>
#include <vector>

namespace dyx::test
{

// Waits until the JACK server named in `environment` (JACK_DEFAULT_SERVER) answers a client, for at
// most 20 s. The client never starts a server of its own (one started beside the test's jackd
// races it for the same name), and it is asked again until it connects: under load jack_wait can
// find the server's socket before the server answers and then gives up at once instead of waiting.
inline ProgramRun WaitForJackServer(const std::string& folder, std::vector<std::string> environment)
{
    environment.push_back("JACK_NO_START_SERVER=1");
    ProgramRun wait;
    PollUntil(
        [&]
        {
            wait = RunProgram("jack_wait", {"-c"}, folder, environment);
            return wait.status == 0 && wait.out.find("running") != std::string::npos &&
                   wait.out.find("not running") == std::string::npos;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(100));
    return wait;
}

} // namespace dyx::test
