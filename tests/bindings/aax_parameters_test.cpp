// Parameter changes between the host and the effect: changes by ID, bad IDs and values, the master
// bypass, and editor gestures travelling to the host and back.

#include "bindings/aax/HostSimulator.h"
#include "plugin/DYX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace dyx
{
namespace
{

// Sends parameter changes both ways between a simulated host and a plug-in, then compares the
// copies each side holds. The DYXHost tests start from a DYX already instantiated in a
// HostSimulator and look at three places: the plug-in's parameter, the value it caches for
// processing and the host's normalised copy. The announcement tests use RecordingPlugin instead,
// which logs each change it is told of, so order, source and repeats become visible.
// Initialisation fills that log too, so tests of later changes clear it first. LateAnsweringHost
// replaces the simulator where the moment of the host's answer matters.
constexpr double kInf = std::numeric_limits<double>::infinity();

class DYXHost : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use
    // host.Plugin() without asking whether instantiation worked.
    void SetUp() override { ASSERT_EQ(host.Instantiate(2, 44100.), kAAXSuccess); }

    // The downcast is unchecked: it holds only while the fixture's simulator is
    // default-constructed and so builds a DYX.
    const DYX& Plugin() const { return static_cast<const DYX&>(host.Plugin()); }
    double Value(int paramIdx) const { return host.Plugin().GetParam(paramIdx)->GetValue(); }
    double HostNormalised(const std::string& id) const
    {
        // -1 lies outside the normalised range, so a lookup that fails without writing cannot pass
        // for a real value.
        double normalised = -1.;
        EXPECT_EQ(host.GetParameterNormalised(id, normalised), kAAXSuccess);
        return normalised;
    }
    std::vector<double> Values() const
    {
        // Goes by plug-in index, so the meter's slot, which has no host ID, is part of the
        // snapshot too.
        std::vector<double> values;
        for (int i = 0; i < kNumParams; ++i)
            values.push_back(Value(i));
        return values;
    }
    std::vector<double> HostValues() const
    {
        // Goes by the host's own parameter list instead of the plug-in's indices, since the two do
        // not match one to one.
        std::vector<double> values;
        for (const AAXHostParameter& parameter : host.Parameters())
            values.push_back(HostNormalised(parameter.id));
        return values;
    }

    // GoogleTest builds a new fixture object for each test, so values, gestures and the change
    // count never carry over from one test to the next.
    HostSimulator host;
};

TEST_F(DYXHost, AChangeByIDSetsBothSidesFillsTheCachedValueAndCounts)
{
    struct Case
    {
        const char* id;
        double normalised;
        int paramIdx;
        double value;
        // A pointer to a const getter lets one loop read a different cached value for each case.
        double (DYX::*cached)() const;
        // Kept apart from value because the cache may hold a converted number: Ratio 2 is cached
        // as 8, and Mix 25 as 0.25.
        double cachedValue;
    };
    // Attack runs from 0.1 to 2 on a squared curve, so 0.5 gives 0.1 + 1.9 * 0.25 = 0.575. Input
    // is linear over 0 to 60, so 0.5 gives 30.
    const Case cases[] = {
        {"1", 0.5, kInput, 30., &DYX::CachedInputDb, 30.},
        {"3", 0.5, kAttack, 0.575, &DYX::CachedAttackMs, 0.575},
        {"5", 0.5, kRatio, 2., &DYX::CachedRatio, 8.},
        {"7", 0.25, kMix, 25., &DYX::CachedMix, 0.25},
        {"10", 0., kHighFreq, -10., &DYX::CachedHighFreqDb, -10.},
    };
    // Taken after instantiation as a baseline; from here each accepted change must add exactly
    // one.
    std::uint32_t count = host.ChangeCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(host.SetParameterNormalised(c.id, c.normalised), kAAXSuccess);
        EXPECT_DOUBLE_EQ(Value(c.paramIdx), c.value);
        EXPECT_DOUBLE_EQ((Plugin().*c.cached)(), c.cachedValue);
        // Compared with what the parameter reports, not with the number sent, so the two sides
        // must agree even where a parameter settles on a step.
        EXPECT_DOUBLE_EQ(HostNormalised(c.id), host.Plugin().GetParam(c.paramIdx)->GetNormalisedValue());
        EXPECT_EQ(host.ChangeCount(), ++count);
    }
    ASSERT_EQ(host.SetParameterNormalised("14", 1.), kAAXSuccess);
    // No block has been rendered yet: factor and latency are cached as soon as the parameter
    // changes, while the host hears of a new latency only when a block ends.
    EXPECT_EQ(Plugin().CachedOversampleFactor(), 2);
    EXPECT_EQ(Plugin().CachedOversampleLatency(), 64);
}

TEST_F(DYXHost, UnknownIDsChangeNothing)
{
    const std::vector<double> values = Values();
    const std::vector<double> hostValues = HostValues();
    const std::uint32_t count = host.ChangeCount();
    // IDs match as exact strings: "01" and "1 " are not read as the number 1, case counts, and a
    // display name is no ID. "11" falls between IDs that do exist, so a plain range test on the
    // number would not be enough.
    for (const char* id : {"11", "0", "16", "", "01", "1 ", "-1", "masterbypassid", "Input"})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(host.SetParameterNormalised(id, 1.), kAAXErrorInvalidParameterID);
        double normalised = 0.;
        EXPECT_EQ(host.GetParameterNormalised(id, normalised), kAAXErrorInvalidParameterID);
    }
    // A null ID is treated like an unknown one, while a known ID with a null destination has an
    // error of its own.
    EXPECT_EQ(host.Plugin().UpdateParameterNormalizedValue(nullptr, 1.), kAAXErrorInvalidParameterID);
    EXPECT_EQ(host.Plugin().GetParameterNormalizedValue("1", nullptr), kAAXErrorNullArgument);
    EXPECT_EQ(Values(), values);
    EXPECT_EQ(HostValues(), hostValues);
    EXPECT_EQ(host.ChangeCount(), count);
}

TEST_F(DYXHost, ANaNChangesNothingOnEitherSide)
{
    // Gives Attack a value set by the host first, so the snapshot covers more than the starting
    // state.
    ASSERT_EQ(host.SetParameterNormalised("3", 0.5), kAAXSuccess);
    const std::vector<double> values = Values();
    const std::vector<double> hostValues = HostValues();
    const std::uint32_t count = host.ChangeCount();
    for (const char* id : {"3", "5", "MasterBypassID"})
        EXPECT_EQ(host.SetParameterNormalised(id, std::nan("")), kAAXErrorInvalidParameterValue);
    // NaN is unequal even to itself, so a NaN stored on either side would fail these comparisons.
    EXPECT_EQ(Values(), values);
    EXPECT_EQ(HostValues(), hostValues);
    EXPECT_EQ(host.ChangeCount(), count);
}

TEST_F(DYXHost, ValuesBeyondZeroToOneCountAsTheNearerEnd)
{
    struct Case
    {
        const char* id;
        double normalised;
        int paramIdx;
        double value;
        double hostNormalised;
    };
    // Without limiting the input first, Attack at -0.5 would square to 0.25 and come out as 0.575
    // instead of 0.1. The infinities and 1.0000001 cover the far and the near side of the limit.
    const Case cases[] = {
        // Attack's power curve would fold -0.5 back to a quarter of its range.
        {"3", -0.5, kAttack, 0.1, 0.}, {"3", 7., kAttack, 2., 1.},       {"1", -kInf, kInput, 0., 0.},
        {"1", kInf, kInput, 60., 1.},  {"5", 1.0000001, kRatio, 3., 1.},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.normalised);
        // Unlike NaN, an out-of-range value is accepted, and the call reports success.
        ASSERT_EQ(host.SetParameterNormalised(c.id, c.normalised), kAAXSuccess);
        // Exact equality, because a limited value must land on the end of the range itself and not
        // merely close to it.
        EXPECT_EQ(Value(c.paramIdx), c.value);
        EXPECT_EQ(HostNormalised(c.id), c.hostNormalised);
    }
}

TEST_F(DYXHost, TheMasterBypassIsTheHostsOwnAndLeavesThePluginParametersAlone)
{
    const std::vector<double> values = Values();
    const std::uint32_t count = host.ChangeCount();
    EXPECT_EQ(HostNormalised("MasterBypassID"), 0.);
    host.SetMasterBypass(true);
    EXPECT_EQ(HostNormalised("MasterBypassID"), 1.);
    // The bypass counts as a change although no plug-in parameter moves.
    EXPECT_EQ(host.ChangeCount(), count + 1);
    host.SetMasterBypass(false);
    EXPECT_EQ(HostNormalised("MasterBypassID"), 0.);
    // The bypass has two states, so 0.75 is stored as fully on and reads back as 1.
    EXPECT_EQ(host.SetParameterNormalised("MasterBypassID", 0.75), kAAXSuccess);
    EXPECT_EQ(HostNormalised("MasterBypassID"), 1.);
    EXPECT_EQ(Values(), values);
}

TEST_F(DYXHost, EditorGesturesReachTheHostAndComeBackAsAChange)
{
    IPlugAAX& plugin = host.Plugin();
    EXPECT_EQ(plugin.BeginInformHostOfParamChange(kRatio), kAAXSuccess);
    // Only asks the host; the simulator answers at once by setting the parameter, which is how
    // Ratio reaches 3 and its cached value 12 below.
    EXPECT_EQ(plugin.InformHostOfParamChange(kRatio, 1.), kAAXSuccess);
    EXPECT_EQ(plugin.EndInformHostOfParamChange(kRatio), kAAXSuccess);

    using Kind = HostSimulator::Gesture::Kind;
    // Touch and release carry no value of their own and are recorded with 0.
    const std::vector<HostSimulator::Gesture> expected = {
        {Kind::kTouch, "5", 0.}, {Kind::kSetValue, "5", 1.}, {Kind::kRelease, "5", 0.}};
    EXPECT_EQ(host.Gestures(), expected);
    EXPECT_EQ(Value(kRatio), 3.);
    EXPECT_EQ(Plugin().CachedRatio(), 12.);
    EXPECT_EQ(HostNormalised("5"), 1.);
}

TEST_F(DYXHost, GesturesForParametersTheHostDoesNotKnowAreRefused)
{
    IPlugAAX& plugin = host.Plugin();
    // One index with a slot but no host ID, one below the range and one just past its end. The
    // casts give the list a single element type, which the loop needs to deduce it.
    for (int paramIdx : {static_cast<int>(kMeter), -1, static_cast<int>(kNumParams)})
    {
        SCOPED_TRACE(paramIdx);
        EXPECT_EQ(plugin.BeginInformHostOfParamChange(paramIdx), kAAXErrorInvalidParameterID);
        EXPECT_EQ(plugin.InformHostOfParamChange(paramIdx, 0.5), kAAXErrorInvalidParameterID);
        EXPECT_EQ(plugin.EndInformHostOfParamChange(paramIdx), kAAXErrorInvalidParameterID);
    }
    EXPECT_EQ(plugin.InformHostOfParamChange(kInput, std::nan("")), kAAXErrorInvalidParameterValue);
    // Refusal comes before the host is involved, so not even a touch is recorded.
    EXPECT_TRUE(host.Gestures().empty());
    EXPECT_EQ(Value(kInput), 0.);
}

// A plug-in that records what it is told, to see the order and source of announcements.
constexpr Config kRecordingConfig = {
    .nParams = 3,
    .channelIOStr = "1-1 2-2",
    .pluginName = "Recorder",
    .productName = "Recorder",
    .mfrName = "Tester",
    .uniqueID = FourCharCode("Rcrd"),
    .mfrID = FourCharCode("Test"),
};

// Logs each announcement with the parameter's value at that moment, which shows that the parameter
// is already updated when the hook runs. The log has no lock, so changes must come from one thread
// at a time.
class RecordingPlugin final : public IPlugAAX
{
public:
    struct Announcement
    {
        int paramIdx;
        ParamSource source;
        double value; // the parameter's value when announced
        bool operator==(const Announcement&) const = default;
    };

    explicit RecordingPlugin(const InstanceInfo& info) : IPlugAAX(info, kRecordingConfig)
    {
        // Linear over 60 dB: normalised 0.75 is -30 + 45 = 15 and 0.25 is -15, the numbers the
        // tests below rely on.
        GetParam(0)->DefineFloat("Gain", 0., -30., 30., 1., "dB");
        GetParam(1)->DefineInt("Mode", 0, 0, 4);
        // Index 2 is left undeclared, like DYX's meter slot.
    }

    void RenderBlock(sample**, sample**, int) override {}
    using IPluginBase::OnParamChange;
    void OnParamChange(int paramIdx, ParamSource source) override
    {
        announcements.push_back({paramIdx, source, GetParam(paramIdx)->GetValue()});
    }

    std::vector<Announcement> announcements;
};

AAXEffectDescription DescribeRecorder()
{
    AAXPlugIdentity identity;
    // The identity keeps a pointer, so the config must outlive it; a namespace-scope constant
    // does.
    identity.config = &kRecordingConfig;
    identity.effectIDPrefix = "org.example";
    // Two IDs in each list, as many as there are layouts in the config's channel string.
    identity.nativeIDs = {FourCharCode("RCN1"), FourCharCode("RCN2")};
    identity.audioSuiteIDs = {FourCharCode("RCA1"), FourCharCode("RCA2")};
    return DescribeEffect(
        identity,
        [](const InstanceInfo& info) -> std::unique_ptr<IPlugAAX>
        { return std::make_unique<RecordingPlugin>(info); },
        &MakeEffectGUI);
}

TEST(AAXAnnouncements, InitialisationAnnouncesEveryIndexThenHostChangesComeAsHost)
{
    HostSimulator host(DescribeRecorder());
    ASSERT_EQ(host.Instantiate(1, 44100.), kAAXSuccess);
    auto& plugin = dynamic_cast<RecordingPlugin&>(host.Plugin());
    using A = RecordingPlugin::Announcement;
    // Index 2 is announced as well, although no parameter was defined there.
    const std::vector<A> initial = {
        {0, ParamSource::kReset, 0.}, {1, ParamSource::kReset, 0.}, {2, ParamSource::kReset, 0.}};
    EXPECT_EQ(plugin.announcements, initial);
    // The two defined parameters and the master bypass; the undeclared index gets no host
    // parameter, which is why ID "3" is refused below.
    EXPECT_EQ(host.Parameters().size(), 3u);

    plugin.announcements.clear();
    ASSERT_EQ(host.SetParameterNormalised("1", 0.75), kAAXSuccess);
    ASSERT_EQ(host.SetParameterNormalised("2", 0.5), kAAXSuccess);
    host.SetMasterBypass(true);
    EXPECT_EQ(host.SetParameterNormalised("3", 0.5), kAAXErrorInvalidParameterID);
    // The master bypass switched on in between leaves no entry, since it belongs to the host
    // alone.
    const std::vector<A> changes = {{0, ParamSource::kHost, 15.}, {1, ParamSource::kHost, 2.}};
    EXPECT_EQ(plugin.announcements, changes);
}

TEST(AAXAnnouncements, AnEditorValueIsAppliedOnceThoughTheHostAnswersIt)
{
    HostSimulator host(DescribeRecorder());
    ASSERT_EQ(host.Instantiate(1, 44100.), kAAXSuccess);
    auto& plugin = dynamic_cast<RecordingPlugin&>(host.Plugin());
    plugin.announcements.clear();
    using A = RecordingPlugin::Announcement;
    using Kind = HostSimulator::Gesture::Kind;

    // The host answers the value request at once with the same value, as its automation does.
    plugin.EditorGestureValue(0, 0.75);
    // The value is applied once, as the editor's. The host's answer arrives inside the same call
    // and must not add a second entry.
    EXPECT_EQ(plugin.announcements, (std::vector<A>{{0, ParamSource::kUI, 15.}}));
    const std::vector<HostSimulator::Gesture> asked = {{Kind::kSetValue, "1", 0.75}};
    EXPECT_EQ(host.Gestures(), asked);
    double normalised = -1.;
    ASSERT_EQ(host.GetParameterNormalised("1", normalised), kAAXSuccess);
    EXPECT_EQ(normalised, 0.75);
    // The count includes neither the resets of initialisation nor the host's answer.
    EXPECT_EQ(plugin.GetChangeCount(), 1u);

    // Later the host's own change, even to the same value, is the host's and is applied.
    ASSERT_EQ(host.SetParameterNormalised("1", 0.75), kAAXSuccess);
    // A value request with no parameter behind it, or no value, neither changes nor asks anything.
    plugin.EditorGestureValue(2, 0.5);
    plugin.EditorGestureValue(0, std::nan(""));
    EXPECT_EQ(plugin.announcements,
              (std::vector<A>{{0, ParamSource::kUI, 15.}, {0, ParamSource::kHost, 15.}}));
    // Still the single request from before: applying a host change does not send it back to the
    // host.
    EXPECT_EQ(host.Gestures(), asked);
}

// A host that answers the editor's value requests later, when told to, as a host on another thread
// does; what comes between the request and the answer decides whether the answer is applied.
class LateAnsweringHost final : public AAXController, public AAXAutomationDelegate
{
public:
    double GetSampleRate() const override { return 44100.; }
    AAXStemFormat GetInputStemFormat() const override { return kAAXStemFormatMono; }
    AAXStemFormat GetOutputStemFormat() const override { return kAAXStemFormatMono; }
    void SetSignalLatency(int) override {}
    AAXResult TouchParameter(const char*) override { return kAAXSuccess; }
    AAXResult ReleaseParameter(const char*) override { return kAAXSuccess; }
    AAXResult PostSetValueRequest(const char* id, double normalised) override
    {
        // Stores the ID as a string of its own, so the request can be replayed after the caller's
        // pointer is gone.
        requests.push_back({id, normalised});
        return kAAXSuccess;
    }

    std::vector<std::pair<std::string, double>> requests;
};

TEST(AAXAnnouncements, ALateAnswerIsAppliedWhenTheParameterMovedInBetween)
{
    using A = RecordingPlugin::Announcement;
    struct Case
    {
        const char* what;
        std::function<void(RecordingPlugin&)> between;
        std::vector<A> afterAnswer; // the announcements the answer adds
    };
    // With nothing in between, the answer repeats what the plug-in already holds and is dropped.
    // The other two cases move Gain to -30 and to -15 first, so the same answer, 0.75, is a real
    // change to 15 and is announced as the host's.
    const Case cases[] = {
        {"nothing", [](RecordingPlugin&) {}, {}},
        {"a restore",
         [](RecordingPlugin& p) { p.GetParam(0)->SetValue(-30.); },
         {{0, ParamSource::kHost, 15.}}},
        {"the host's own change",
         [](RecordingPlugin& p) { p.UpdateParameterNormalizedValue("1", 0.25); },
         {{0, ParamSource::kHost, 15.}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingPlugin plugin{InstanceInfo{}};
        LateAnsweringHost host;
        // One object plays both roles, controller and automation delegate.
        ASSERT_EQ(plugin.Initialize(host, host), kAAXSuccess);
        plugin.EditorGestureValue(0, 0.75);
        ASSERT_EQ(host.requests.size(), 1u);
        c.between(plugin);
        // Cleared after the step in between, which may announce something itself, so only the
        // answer's entries remain.
        plugin.announcements.clear();
        ASSERT_EQ(
            plugin.UpdateParameterNormalizedValue(host.requests[0].first.c_str(), host.requests[0].second),
            kAAXSuccess);
        EXPECT_EQ(plugin.announcements, c.afterAnswer);
        EXPECT_EQ(plugin.GetParam(0)->GetValue(), 15.);
    }
}

} // namespace
} // namespace dyx
