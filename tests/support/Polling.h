#pragma once

#include <chrono>
#include <thread>

namespace dyx::test
{

// Asks `done` until it answers true or `limit` has passed, pausing `interval` between questions;
// returns its last answer (asked once more at the end, so a late success still counts).
template <typename Done>
bool PollUntil(Done done, std::chrono::milliseconds limit, std::chrono::milliseconds interval)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(interval);
    }
    return done();
}

} // namespace dyx::test
