#pragma once

#include "framework/Timer.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace dyx
{

// One periodic thread for any number of clients, running only while at least one is subscribed:
// the first subscription starts it, the last unsubscription stops it. A process with many idle
// plug-in instances therefore has no timer thread at all.
class SharedTimer
{
public:
    class Client
    {
    public:
        // Called on the timer's thread, one client after the other.
        virtual void OnTimerTick() = 0;

    protected:
        ~Client() = default;
    };

    static constexpr std::chrono::milliseconds kEditorPeriod{20};
    // The process's timer for open editors: hands waiting host changes to them every kEditorPeriod.
    static SharedTimer& ForEditors();

    explicit SharedTimer(std::chrono::milliseconds period);
    ~SharedTimer();
    SharedTimer(const SharedTimer&) = delete;
    SharedTimer& operator=(const SharedTimer&) = delete;

    // Idempotent. Neither may be called from a tick, nor while holding a lock a tick takes.
    void Subscribe(Client& client);
    // When it returns, no tick for the client runs or will run, so the client may go.
    void Unsubscribe(Client& client);

    bool IsRunning() const;
    std::size_t ClientCount() const;

private:
    void Tick();

    const std::chrono::milliseconds mPeriod;
    // Serialises starting and stopping; held while the thread is joined, which a tick never waits for.
    mutable std::mutex mLifecycleMutex;
    std::unique_ptr<Timer> mTimer;
    // Held by a tick while it calls the clients.
    mutable std::mutex mClientsMutex;
    std::vector<Client*> mClients;
};

} // namespace dyx
