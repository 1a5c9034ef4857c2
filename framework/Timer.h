#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace dyx
{

// Runs a callback every period on a thread of its own, from construction until Stop or destruction.
// Stopping wakes the thread at once instead of letting it sleep out its period, and returns only
// after a callback that is running has finished, so the callback's objects may go right after.
class Timer
{
public:
    Timer(std::chrono::milliseconds period, std::function<void()> callback);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Idempotent. Must not be called from the callback itself.
    void Stop();

private:
    void Run();

    const std::chrono::milliseconds mPeriod;
    const std::function<void()> mCallback;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStopping = false;
    std::thread mThread; // last: starts once everything it uses exists
};

} // namespace dyx
