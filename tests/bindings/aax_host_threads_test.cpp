// The binding's own threads and the host's: a restore racing automation ends with one value in the
// host, the parameter and the plug-in's cache; idle instances start no thread, and the one shared
// editor timer runs only while some editor is open.

#include "bindings/aax/AAXEntry.h"
#include "bindings/aax/HostSimulator.h"
#include "framework/SharedTimer.h"
#include "plugin/DYX.h"
#include "tests/support/Polling.h"
#include "tests/support/ThreadCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dyx
{
namespace
{

using namespace std::chrono_literals;
using test::PollUntil;
using test::ThreadCount;

constexpr double kRate = 44100.;
constexpr auto kPatience = 30s;

// ---------------------------------------------------------------------------------------------
// Restore racing automation

// A plug-in whose change hook is slow, as a plug-in doing real work there is: the parameter is read,
// then the cached value is stored a little later. Any writer that slips into that gap shows as a
// cache that disagrees with its parameter. kRestoresOnly: slow for restores alone.
template <int kMicroseconds, bool kRestoresOnly> class SlowHookPlug final : public IPlugAAX
{
public:
    explicit SlowHookPlug(const InstanceInfo& info) : IPlugAAX(info, kDYXConfig)
    {
        GetParam(kInput)->DefineFloat("Input", 0., 0., 60., 1., "dB");
        OnParamReset(ParamSource::kReset);
    }

    using IPluginBase::OnParamChange;
    void OnParamChange(int paramIdx, ParamSource source) override
    {
        if (paramIdx != kInput)
            return;
        const double value = GetParam(kInput)->GetValue();
        if (!kRestoresOnly || source == ParamSource::kPreset)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kMicroseconds);
            while (std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        mCachedInput.Set(value);
    }
    void RenderBlock(sample**, sample**, int) override {}

    double CachedInput() const { return mCachedInput.Get(); }

private:
    RelaxedAtomic<double> mCachedInput;
};

using SlowRestoreHookPlug = SlowHookPlug<100, true>;
using SlowChangeHookPlug = SlowHookPlug<50, false>;

template <class Plug> std::unique_ptr<IPlugAAX> MakeSlowHookPlug(const InstanceInfo& info)
{
    return std::make_unique<Plug>(info);
}

struct RaceCase
{
    const char* name;
    AAXEffectFactory factory;
    std::function<double(const IPlugAAX&)> cachedInput;
};

std::vector<std::uint8_t> ChunkWithInput(HostSimulator& host, double normalised)
{
    EXPECT_EQ(host.SetParameterNormalised("1", normalised), kAAXSuccess);
    std::vector<std::uint8_t> chunk;
    EXPECT_EQ(host.GetChunk(chunk), kAAXSuccess);
    return chunk;
}

// Two writers start each round together; after both are done the parameter, the plug-in's cached
// value and the host's copy must agree on one of the two values written (Input 6 or 54 dB).
// Returns the number of rounds where they did not.
int RoundsWhereValuesDisagree(HostSimulator& host, const RaceCase& c, int rounds,
                              const std::function<void()>& first, const std::function<void()>& second)
{
    std::atomic<int> round{0};
    std::atomic<int> finished{0};
    auto everyRound = [&](const std::function<void()>& work)
    {
        for (int r = 1; r <= rounds; ++r)
        {
            while (round.load() < r)
                std::this_thread::yield();
            work();
            finished.fetch_add(1);
        }
    };
    std::thread firstWriter(everyRound, first);
    std::thread secondWriter(everyRound, second);

    int disagreements = 0;
    for (int r = 1; r <= rounds; ++r)
    {
        round.store(r);
        while (finished.load() < 2 * r)
            std::this_thread::yield();
        const IParam& param = *host.Plugin().GetParam(kInput);
        double hostValue = -1.;
        const bool answered = host.GetParameterNormalised("1", hostValue) == kAAXSuccess;
        const bool agree = answered && param.GetValue() == c.cachedInput(host.Plugin()) &&
                           std::fabs(hostValue - param.GetNormalisedValue()) < 1e-9 &&
                           (param.GetValue() == 6. || param.GetValue() == 54.);
        disagreements += agree ? 0 : 1;
    }
    firstWriter.join();
    secondWriter.join();
    return disagreements;
}

TEST(AAXHostThreaded, ARestoreRacingAutomationEndsWithOneValueEverywhere)
{
    const RaceCase cases[] = {
        {"slow restore hook", &MakeSlowHookPlug<SlowRestoreHookPlug>,
         [](const IPlugAAX& p) { return static_cast<const SlowRestoreHookPlug&>(p).CachedInput(); }},
        {"DYX", &MakePlug, [](const IPlugAAX& p) { return static_cast<const DYX&>(p).CachedInputDb(); }},
    };
    for (const RaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        AAXEffectDescription description = GetEffectDescription();
        description.effectFactory = c.factory;
        HostSimulator host(description);
        ASSERT_EQ(host.Instantiate(2, kRate), kAAXSuccess);
        // The preset holds Input 6 dB, the automation writes 54 dB.
        const std::vector<std::uint8_t> preset = ChunkWithInput(host, 0.1);
        constexpr double kAutomated = 0.9;

        EXPECT_EQ(RoundsWhereValuesDisagree(
                      host, c, 1500, [&] { host.SetChunk(preset); },
                      [&] { host.SetParameterNormalised("1", kAutomated); }),
                  0);
    }
}

// The editor's value is applied on the user-interface thread and the host's answer to it is not
// applied again, so the editor's own change must be serialised with the host's writers.
TEST(AAXHostThreaded, AnEditorDragRacingAutomationEndsWithOneValueEverywhere)
{
    const RaceCase cases[] = {
        {"slow change hook", &MakeSlowHookPlug<SlowChangeHookPlug>,
         [](const IPlugAAX& p) { return static_cast<const SlowChangeHookPlug&>(p).CachedInput(); }},
        {"DYX", &MakePlug, [](const IPlugAAX& p) { return static_cast<const DYX&>(p).CachedInputDb(); }},
    };
    for (const RaceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        AAXEffectDescription description = GetEffectDescription();
        description.effectFactory = c.factory;
        HostSimulator host(description);
        ASSERT_EQ(host.Instantiate(2, kRate), kAAXSuccess);
        // The editor drags Input to 6 dB, the automation writes 54 dB.
        constexpr double kDragged = 0.1;
        constexpr double kAutomated = 0.9;

        EXPECT_EQ(RoundsWhereValuesDisagree(
                      host, c, 1000, [&] { host.Plugin().EditorGestureValue(kInput, kDragged); },
                      [&] { host.SetParameterNormalised("1", kAutomated); }),
                  0);
    }
}

// ---------------------------------------------------------------------------------------------
// Threads of idle instances and the shared editor timer

// A thread that was joined may stay listed for a moment while the kernel finishes with it.
bool ThreadCountSettlesAt(int expected)
{
    return PollUntil([&] { return ThreadCount() == expected; }, kPatience, 1ms);
}

class CountingControls final : public EditorControls
{
public:
    void SetParamValueFromHost(int paramIdx, double value) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLast = {paramIdx, value};
        ++mCount;
    }
    void SetParamHighlight(int, bool, int) override {}

    bool WaitFor(int paramIdx, double value)
    {
        return PollUntil(
            [&]
            {
                std::lock_guard<std::mutex> lock(mMutex);
                return mLast.first == paramIdx && mLast.second == value;
            },
            kPatience, 1ms);
    }
    int Count()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCount;
    }

private:
    std::mutex mMutex;
    std::pair<int, double> mLast{-1, 0.};
    int mCount = 0;
};

TEST(AAXEditorTimerThreaded, IdleInstancesStartNoThreadAndTheSharedTimerFollowsOpenEditors)
{
    SharedTimer& timer = SharedTimer::ForEditors();
    ASSERT_FALSE(timer.IsRunning());
    const int before = ThreadCount();

    constexpr int kInstances = 200;
    std::vector<std::unique_ptr<HostSimulator>> hosts;
    for (int i = 0; i < kInstances; ++i)
    {
        hosts.push_back(std::make_unique<HostSimulator>());
        ASSERT_EQ(hosts.back()->Instantiate(1 + i % 2, kRate), kAAXSuccess);
        // Automation of an instance without an editor queues nothing for one.
        ASSERT_EQ(hosts.back()->SetParameterNormalised("1", 0.5), kAAXSuccess);
        ASSERT_EQ(hosts.back()->Plugin().PendingEditorChanges(), 0u);
    }
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_FALSE(timer.IsRunning());

    // Two editors open: one timer thread between them, delivering to both.
    CountingControls first, second;
    hosts[3]->Plugin().AttachEditorControls(&first);
    EXPECT_TRUE(timer.IsRunning());
    hosts[150]->Plugin().AttachEditorControls(&second);
    EXPECT_EQ(timer.ClientCount(), 2u);
    EXPECT_EQ(ThreadCount(), before + 1);
    ASSERT_EQ(hosts[3]->SetParameterNormalised("7", 0.25), kAAXSuccess);
    ASSERT_EQ(hosts[150]->SetParameterNormalised("4", 0.5), kAAXSuccess);
    EXPECT_TRUE(first.WaitFor(kMix, 25.));
    EXPECT_TRUE(second.WaitFor(kRelease, 163.25));

    // The last editor to close stops the timer; what waited for a closed editor is gone.
    hosts[3]->Plugin().AttachEditorControls(nullptr);
    EXPECT_TRUE(timer.IsRunning());
    hosts[150]->Plugin().AttachEditorControls(nullptr);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_TRUE(ThreadCountSettlesAt(before));
    const int delivered = first.Count();
    ASSERT_EQ(hosts[3]->SetParameterNormalised("7", 1.), kAAXSuccess);
    EXPECT_EQ(hosts[3]->Plugin().PendingEditorChanges(), 0u);
    EXPECT_EQ(first.Count(), delivered);

    // Reopening starts it again; an instance destroyed with its editor open leaves it too.
    hosts[10]->Plugin().AttachEditorControls(&first);
    EXPECT_TRUE(timer.IsRunning());
    hosts[10].reset();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_TRUE(ThreadCountSettlesAt(before));
}

TEST(AAXEditorTimerThreaded, EditorsOpeningAndClosingOnManyThreadsLeaveTheTimerStopped)
{
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<HostSimulator>> hosts;
    for (int i = 0; i < kThreads; ++i)
    {
        hosts.push_back(std::make_unique<HostSimulator>());
        ASSERT_EQ(hosts.back()->Instantiate(2, kRate), kAAXSuccess);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&hosts, t]
            {
                CountingControls controls;
                IPlugAAX& plug = hosts[static_cast<std::size_t>(t)]->Plugin();
                for (int k = 0; k < 50; ++k)
                {
                    plug.AttachEditorControls(&controls);
                    hosts[static_cast<std::size_t>(t)]->SetParameterNormalised("1", (k % 10) / 10.);
                    plug.AttachEditorControls(nullptr);
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(SharedTimer::ForEditors().IsRunning());
    EXPECT_EQ(SharedTimer::ForEditors().ClientCount(), 0u);
}

} // namespace
} // namespace dyx
