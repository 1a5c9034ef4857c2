// Host changes on their way to the editor: the 512-pair queue, the timer that drains it, and the
// whole path through the host simulator, with and without an open editor, a full queue, and host,
// audio and timer threads at once.

#include "bindings/aax/HostSimulator.h"
#include "framework/EditorParamQueue.h"
#include "framework/Timer.h"
#include "plugin/DYX.h"
#include "tests/support/Polling.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

using namespace std::chrono_literals;
using Change = EditorParamQueue::Change;

// How long a test waits for another thread before it gives up; never reached when things work.
constexpr auto kPatience = 30s;

bool SameChanges(const std::vector<Change>& a, const std::vector<Change>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].paramIdx != b[i].paramIdx || a[i].value != b[i].value)
            return false;
    }
    return true;
}

TEST(EditorQueue, HoldsFiveHundredTwelvePairsInOrderAndDropsTheNext)
{
    EditorParamQueue queue;
    for (int lap = 0; lap < 3; ++lap)
    {
        SCOPED_TRACE(lap);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(queue.Push({i % 15, lap * 1000. + i}));
        EXPECT_FALSE(queue.Push({0, -1.}));
        EXPECT_EQ(queue.Size(), 512u);
        Change change;
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_TRUE(queue.Pop(change));
            EXPECT_EQ(change.paramIdx, i % 15);
            EXPECT_EQ(change.value, lap * 1000. + i);
        }
        EXPECT_FALSE(queue.Pop(change));
        EXPECT_EQ(queue.Size(), 0u);
    }
}

TEST(EditorQueueThreaded, ProducersAndADrainerLoseOnlyWhatFoundTheQueueFull)
{
    constexpr int kProducers = 3;
    constexpr int kPerProducer = 20000;
    EditorParamQueue queue;
    std::atomic<int> dropped{0};
    std::atomic<int> producing{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kPerProducer; ++i)
                {
                    if (!queue.Push({p, static_cast<double>(i)}))
                        dropped.fetch_add(1);
                }
                producing.fetch_sub(1);
            });
    }

    std::vector<std::vector<double>> received(kProducers);
    Change change;
    while (producing.load() > 0 || queue.Size() > 0)
    {
        while (queue.Pop(change))
            received[static_cast<std::size_t>(change.paramIdx)].push_back(change.value);
    }
    for (std::thread& t : producers)
        t.join();
    while (queue.Pop(change))
        received[static_cast<std::size_t>(change.paramIdx)].push_back(change.value);

    std::size_t total = 0;
    for (const std::vector<double>& values : received)
    {
        // Each producer's pairs arrive in the order it pushed them.
        for (std::size_t i = 1; i < values.size(); ++i)
            ASSERT_LT(values[i - 1], values[i]);
        total += values.size();
    }
    EXPECT_EQ(total + static_cast<std::size_t>(dropped.load()), std::size_t{kProducers * kPerProducer});
}

TEST(EditorTimer, RunsItsCallbackRepeatedlyUntilStopped)
{
    std::mutex mutex;
    std::condition_variable ticked;
    int ticks = 0;
    Timer timer(1ms,
                [&]
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ++ticks;
                    ticked.notify_all();
                });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(ticked.wait_for(lock, kPatience, [&] { return ticks >= 3; }));
    }
    timer.Stop();
    int afterStop = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        afterStop = ticks;
    }
    std::this_thread::sleep_for(20ms);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ticks, afterStop);
}

TEST(EditorTimer, StopsWithoutSleepingOutItsPeriod)
{
    // With an hour's period a stop that waited for the next tick would never return in time.
    std::atomic<int> ticks{0};
    {
        Timer timer(std::chrono::hours(1), [&] { ticks.fetch_add(1); });
    }
    Timer stopped(std::chrono::hours(1), [&] { ticks.fetch_add(1); });
    stopped.Stop();
    stopped.Stop();
    EXPECT_EQ(ticks.load(), 0);
}

// An open editor's controls as the timer reaches them. Optionally the first delivery holds the
// timer until released, so that a test can fill the queue while nothing drains it.
class RecordingControls final : public EditorControls
{
public:
    explicit RecordingControls(bool holdFirst = false) : mHolding(holdFirst) {}

    void SetParamValueFromHost(int paramIdx, double value) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanges.push_back({paramIdx, value});
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mHolding; });
    }
    void SetParamHighlight(int, bool, int) override {}

    bool WaitForChanges(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, kPatience, [&] { return mChanges.size() >= count; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHolding = false;
        mChanged.notify_all();
    }
    std::vector<Change> Changes()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mChanges;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHolding;
    std::vector<Change> mChanges;
};

bool WaitUntilDrained(const HostSimulator& host)
{
    return test::PollUntil([&] { return host.Plugin().PendingEditorChanges() == 0; }, kPatience, 1ms);
}

class EditorQueueHost : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess); }
    void TearDown() override { host.Plugin().AttachEditorControls(nullptr); }

    HostSimulator host;
};

TEST_F(EditorQueueHost, HostChangesReachTheOpenEditorAsRealValuesInOrder)
{
    RecordingControls controls;
    host.Plugin().AttachEditorControls(&controls);
    ASSERT_EQ(host.SetParameterNormalised("5", 1.), kAAXSuccess);
    host.SetMasterBypass(true); // the host's own: no control of the editor shows it
    ASSERT_EQ(host.SetParameterNormalised("4", 0.5), kAAXSuccess);
    // A restore shows itself to the editor by its own path, not through this queue.
    std::vector<std::uint8_t> chunk;
    ASSERT_EQ(host.GetChunk(chunk), kAAXSuccess);
    ASSERT_EQ(host.SetChunk(chunk), kAAXSuccess);
    // An editor gesture comes back from the host as a host change.
    ASSERT_EQ(host.Plugin().InformHostOfParamChange(kMix, 0.5), kAAXSuccess);

    ASSERT_TRUE(controls.WaitForChanges(3));
    EXPECT_TRUE(SameChanges(controls.Changes(), {{kRatio, 3.}, {kRelease, 163.25}, {kMix, 50.}}));
}

TEST_F(EditorQueueHost, WithNoEditorOpenDrainedChangesAreDiscarded)
{
    for (const char* id : {"1", "2", "6"})
        ASSERT_EQ(host.SetParameterNormalised(id, 1.), kAAXSuccess);
    ASSERT_TRUE(WaitUntilDrained(host));

    RecordingControls controls;
    host.Plugin().AttachEditorControls(&controls);
    ASSERT_EQ(host.SetParameterNormalised("13", 1.), kAAXSuccess);
    ASSERT_TRUE(controls.WaitForChanges(1));
    EXPECT_TRUE(SameChanges(controls.Changes(), {{kInterstage, 1.}}));
}

TEST_F(EditorQueueHost, AChangeThatFindsTheQueueFullIsDropped)
{
    RecordingControls controls(true);
    host.Plugin().AttachEditorControls(&controls);
    ASSERT_EQ(host.SetParameterNormalised("1", 0.), kAAXSuccess);
    // The timer now holds the first change and drains nothing more until released.
    ASSERT_TRUE(controls.WaitForChanges(1));

    std::vector<Change> expected = {{kInput, 0.}};
    for (int i = 1; i <= 600; ++i)
    {
        const double normalised = i / 1000.;
        ASSERT_EQ(host.SetParameterNormalised("1", normalised), kAAXSuccess);
        if (expected.size() <= EditorParamQueue::kCapacity)
            expected.push_back({kInput, host.Plugin().GetParam(kInput)->GetValue()});
    }
    EXPECT_EQ(host.Plugin().PendingEditorChanges(), EditorParamQueue::kCapacity);
    // The host's value is not what the queue drops.
    EXPECT_EQ(host.Plugin().GetParam(kInput)->GetValue(), 36.);

    controls.Release();
    ASSERT_TRUE(controls.WaitForChanges(expected.size()));
    ASSERT_TRUE(WaitUntilDrained(host));
    EXPECT_TRUE(SameChanges(controls.Changes(), expected));
}

TEST(EditorQueueHostThreaded, HostThreadsTheAudioThreadAndTheTimerRunTogether)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess);
    RecordingControls controls;
    host.Plugin().AttachEditorControls(&controls);

    constexpr int kChanges = 2000;
    const std::vector<std::pair<const char*, int>> targets = {{"1", kInput}, {"7", kMix}};
    std::vector<std::thread> threads;
    for (const auto& [id, paramIdx] : targets)
    {
        threads.emplace_back(
            [&host, id = id]
            {
                for (int i = 0; i <= kChanges; ++i)
                    host.SetParameterNormalised(id, static_cast<double>(i) / kChanges);
            });
    }
    threads.emplace_back(
        [&host]
        {
            std::vector<float> left(64, 0.5f), right(64, -0.5f), outLeft(64), outRight(64);
            const float* inputs[] = {left.data(), right.data()};
            float* outputs[] = {outLeft.data(), outRight.data()};
            for (int block = 0; block < 300; ++block)
                host.Render(inputs, outputs, 64, block % 2 ? left.data() : nullptr);
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(WaitUntilDrained(host));
    // With the queue empty again the next change of each gets through.
    for (const auto& [id, paramIdx] : targets)
        ASSERT_EQ(host.SetParameterNormalised(id, 0.), kAAXSuccess);
    ASSERT_TRUE(WaitUntilDrained(host));
    // Detaching waits for a hand-over in progress, so every drained change has arrived.
    host.Plugin().AttachEditorControls(nullptr);

    std::map<int, std::vector<double>> received;
    for (const Change& change : controls.Changes())
        received[change.paramIdx].push_back(change.value);
    ASSERT_EQ(received.size(), targets.size());
    for (const auto& [id, paramIdx] : targets)
    {
        SCOPED_TRACE(id);
        // Each host thread's changes arrive in the order it made them, and the last is the reset.
        std::vector<double>& values = received[paramIdx];
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), 0.);
        values.pop_back();
        for (std::size_t i = 1; i < values.size(); ++i)
            ASSERT_LT(values[i - 1], values[i]);
        EXPECT_LE(values.size(), std::size_t{kChanges + 1});
    }
}

} // namespace
} // namespace dyx
