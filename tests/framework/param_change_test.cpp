// The one call through which every sender changes a parameter: limited, stored, handed to an open
// editor when the host sent it, and announced with its source, in that order.

#include "framework/IPlugInstance.h"
#include "tests/support/Polling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace dyx
{
namespace
{

using namespace std::chrono_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr Config kConfig = {
    .nParams = 3,
    .channelIOStr = "2-2",
    .pluginName = "Changes",
};

// Records each announcement with the value the parameter held when it was made.
class AnnouncingPlug final : public IPlugInstance
{
public:
    struct Announcement
    {
        int paramIdx;
        ParamSource source;
        double value;
        bool operator==(const Announcement&) const = default;
    };

    AnnouncingPlug() : IPlugInstance(kConfig)
    {
        GetParam(0)->DefineFloat("Gain", 0., -30., 30., 1., "dB");
        GetParam(1)->DefineInt("Mode", 0, 0, 4);
        GetParam(2)->DefineFloat("Time", 0.5, 0.1, 2., 0.01, "ms", kParamNoFlags, "", ShapePowCurve(2.));
    }

    void RenderBlock(sample**, sample**, int) override {}
    using IPluginBase::OnParamChange;
    void OnParamChange(int paramIdx, ParamSource source) override
    {
        announcements.push_back({paramIdx, source, GetParam(paramIdx)->GetValue()});
        modeSeen.push_back(GetParam(1)->GetValue());
    }

    std::vector<Announcement> announcements;
    std::vector<double> modeSeen; // parameter 1's value at each announcement
};

// The values the open editor was handed, in order (on the shared timer's thread).
class RecordingControls final : public EditorControls
{
public:
    void SetParamValueFromHost(int paramIdx, double value) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mChanges.push_back({paramIdx, value});
    }
    void SetParamHighlight(int, bool, int) override {}

    std::vector<std::pair<int, double>> Changes()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mChanges;
    }

private:
    std::mutex mMutex;
    std::vector<std::pair<int, double>> mChanges;
};

TEST(ParamChange, LimitsStoresAndAnnouncesWithTheSource)
{
    struct Case
    {
        const char* what;
        int paramIdx;
        ParamValue value;
        ParamSource source;
        double stored;
    };
    const Case cases[] = {
        {"a real value in range", 0, ParamValue::Real(12.), ParamSource::kHost, 12.},
        {"a real value beyond the top", 0, ParamValue::Real(99.), ParamSource::kPreset, 30.},
        {"a stepped value snapped", 1, ParamValue::Real(2.5), ParamSource::kUI, 3.},
        {"a normalised position", 0, ParamValue::Normalised(0.75), ParamSource::kHost, 15.},
        // A power curve would fold a negative position back into the range; the end applies.
        {"a position below 0", 2, ParamValue::Normalised(-0.5), ParamSource::kHost, 0.1},
        {"a position above 1", 2, ParamValue::Normalised(1.5), ParamSource::kUI, 2.},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnnouncingPlug plug;
        EXPECT_TRUE(plug.ChangeParam(c.paramIdx, c.value, c.source));
        EXPECT_EQ(plug.GetParam(c.paramIdx)->GetValue(), c.stored);
        const std::vector<AnnouncingPlug::Announcement> expected = {{c.paramIdx, c.source, c.stored}};
        EXPECT_EQ(plug.announcements, expected);
    }
}

TEST(ParamChange, ANaNOrAnUnknownIndexChangesAndAnnouncesNothing)
{
    AnnouncingPlug plug;
    plug.GetParam(0)->SetValue(6.);
    EXPECT_FALSE(plug.ChangeParam(0, ParamValue::Real(kNaN), ParamSource::kHost));
    EXPECT_FALSE(plug.ChangeParam(0, ParamValue::Normalised(kNaN), ParamSource::kUI));
    EXPECT_FALSE(plug.ChangeParam(3, ParamValue::Real(1.), ParamSource::kHost));
    EXPECT_FALSE(plug.ChangeParam(-1, ParamValue::Real(1.), ParamSource::kHost));
    EXPECT_EQ(plug.GetParam(0)->GetValue(), 6.);
    EXPECT_TRUE(plug.announcements.empty());
}

TEST(ParamChange, AWholeStateIsStoredBeforeAnyParameterIsAnnounced)
{
    AnnouncingPlug plug;
    plug.GetParam(2)->SetValue(1.5);
    // Values for the first two parameters only (a short state): the third keeps its value.
    const double values[] = {99., 2.4};
    plug.ChangeAllParams(values, ParamSource::kPreset);
    const std::vector<AnnouncingPlug::Announcement> expected = {
        {0, ParamSource::kPreset, 30.}, {1, ParamSource::kPreset, 2.}, {2, ParamSource::kPreset, 1.5}};
    EXPECT_EQ(plug.announcements, expected);
    // Even the first hook to run sees the state whole.
    EXPECT_EQ(plug.modeSeen, (std::vector<double>{2., 2., 2.}));
}

TEST(ParamChange, OnlyTheHostsChangesAreQueuedForAnOpenEditor)
{
    AnnouncingPlug plug;
    // While no editor is open nothing waits: an editor shows the current values when it opens.
    plug.ChangeParam(0, ParamValue::Real(3.), ParamSource::kHost);
    EXPECT_EQ(plug.PendingEditorChanges(), 0u);

    RecordingControls controls;
    plug.AttachEditorControls(&controls);
    plug.ChangeParam(0, ParamValue::Real(-7.), ParamSource::kHost);
    plug.ChangeParam(1, ParamValue::Real(2.), ParamSource::kUI);     // the editor knows its own
    plug.ChangeParam(1, ParamValue::Real(4.), ParamSource::kPreset); // a restore has its own path
    plug.ChangeParam(2, ParamValue::Normalised(1.), ParamSource::kHost);
    const std::vector<std::pair<int, double>> expected = {{0, -7.}, {2, 2.}};
    EXPECT_TRUE(test::PollUntil([&] { return controls.Changes().size() >= expected.size(); }, 30s, 5ms));
    plug.AttachEditorControls(nullptr);
    EXPECT_EQ(controls.Changes(), expected);
}

constexpr Config kWithSlot = {.nParams = 2, .channelIOStr = "2-2"};

// Slot 1 is never declared, like a meter's.
class SlotPlug final : public IPlugInstance
{
public:
    SlotPlug() : IPlugInstance(kWithSlot) { GetParam(0)->DefineFloat("Gain", 0., -30., 30., 1.); }
    void RenderBlock(sample**, sample**, int) override {}
    using IPluginBase::OnParamChange;
    void OnParamChange(int paramIdx, ParamSource source) override { heard.push_back({paramIdx, source}); }

    std::vector<std::pair<int, ParamSource>> heard;
};

TEST(ParamChange, TheEditorsValueIsAChangeFromTheUserInterfaceForDeclaredParametersOnly)
{
    SlotPlug plug;
    plug.EditorGestureValue(0, 0.25);
    plug.EditorGestureValue(1, 0.5);
    plug.EditorGestureValue(0, kNaN);
    EXPECT_EQ(plug.GetParam(0)->GetValue(), -15.);
    EXPECT_EQ(plug.GetParam(1)->GetValue(), 0.);
    const std::vector<std::pair<int, ParamSource>> expected = {{0, ParamSource::kUI}};
    EXPECT_EQ(plug.heard, expected);
}

} // namespace
} // namespace dyx
