#include "framework/SharedTimer.h"

#include <algorithm>

namespace dyx
{

SharedTimer& SharedTimer::ForEditors()
{
    static SharedTimer timer(kEditorPeriod);
    return timer;
}

SharedTimer::SharedTimer(std::chrono::milliseconds period) : mPeriod(period) {}

SharedTimer::~SharedTimer()
{
    std::lock_guard<std::mutex> lifecycle(mLifecycleMutex);
    mTimer.reset();
}

void SharedTimer::Subscribe(Client& client)
{
    std::lock_guard<std::mutex> lifecycle(mLifecycleMutex);
    {
        std::lock_guard<std::mutex> lock(mClientsMutex);
        if (std::find(mClients.begin(), mClients.end(), &client) != mClients.end())
            return;
        mClients.push_back(&client);
    }
    if (!mTimer)
        mTimer = std::make_unique<Timer>(mPeriod, [this] { Tick(); });
}

void SharedTimer::Unsubscribe(Client& client)
{
    std::lock_guard<std::mutex> lifecycle(mLifecycleMutex);
    bool empty = false;
    {
        // Waits for a tick in progress, so the client is not in use once this returns.
        std::lock_guard<std::mutex> lock(mClientsMutex);
        mClients.erase(std::remove(mClients.begin(), mClients.end(), &client), mClients.end());
        empty = mClients.empty();
    }
    // Stopping joins the thread, so it happens outside the clients' lock that a tick may be
    // waiting for.
    if (empty)
        mTimer.reset();
}

bool SharedTimer::IsRunning() const
{
    std::lock_guard<std::mutex> lifecycle(mLifecycleMutex);
    return mTimer != nullptr;
}

std::size_t SharedTimer::ClientCount() const
{
    std::lock_guard<std::mutex> lock(mClientsMutex);
    return mClients.size();
}

void SharedTimer::Tick()
{
    std::lock_guard<std::mutex> lock(mClientsMutex);
    for (Client* client : mClients)
        client->OnTimerTick();
}

} // namespace dyx
