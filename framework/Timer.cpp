#include "framework/Timer.h"

#include <algorithm>

namespace dyx
{

Timer::Timer(std::chrono::milliseconds period, std::function<void()> callback)
    : mPeriod(period), mCallback(std::move(callback)), mThread([this] { Run(); })
{
}

Timer::~Timer()
{
    Stop();
}

void Timer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void Timer::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    auto next = std::chrono::steady_clock::now() + mPeriod;
    for (;;)
    {
        if (mWake.wait_until(lock, next, [this] { return mStopping; }))
            return;
        lock.unlock();
        if (mCallback)
            mCallback();
        lock.lock();
        // A callback that overran its period does not make the timer catch up with a burst.
        next = std::max(next + mPeriod, std::chrono::steady_clock::now());
    }
}

} // namespace dyx
