// A host that re-activates an instance (a transport relocation, an export) must hear exactly what
// a new instance would play: after ForgetProcessingHistory nothing of the past may remain, at the
// base rate and oversampled, whether the past was loud or held a NaN. ResetProcessing alone keeps
// the filter memories, the gain and the needle, and the fixture shows that it does.

#include "tests/support/PluginDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace dyx
{
namespace
{

using test::PluginDriver;
using test::Sine;

constexpr double kRate = 48000.;
constexpr int kFrames = 24000;

struct Past
{
    const char* name;
    std::vector<double> left;
    std::vector<double> right;
};

std::vector<Past> Pasts()
{
    std::vector<double> nan = Sine(300., 0.5, kFrames, kRate);
    nan[kFrames / 3] = std::numeric_limits<double>::quiet_NaN();
    return {
        {"loud", Sine(120., 8., kFrames, kRate), Sine(90., 6., kFrames, kRate)},
        {"a NaN", nan, Sine(500., 0.4, kFrames, kRate)},
    };
}

void Configure(PluginDriver& d, int oversampling)
{
    d.Set(kInput, 24.);
    d.Set(kAttack, 3.);
    d.Set(kRelease, 250.);
    d.Set(kMix, 80.);
    d.Set(kOversampling, oversampling);
}

// The first difference between two renders, or an empty text.
std::string FirstDifference(const PluginDriver::Output& a, const PluginDriver::Output& b)
{
    for (std::size_t i = 0; i < a.left.size(); ++i)
    {
        if (std::memcmp(&a.left[i], &b.left[i], sizeof(double)) != 0 ||
            std::memcmp(&a.right[i], &b.right[i], sizeof(double)) != 0)
            return "frame " + std::to_string(i) + ": " + std::to_string(a.left[i]) + " instead of " +
                   std::to_string(b.left[i]);
    }
    return "";
}

class Reactivation : public ::testing::TestWithParam<int>
{
};

TEST_P(Reactivation, AfterForgettingTheInstancePlaysLikeANewOne)
{
    const int oversampling = GetParam();
    const std::vector<double> left = Sine(200., 0.9, kFrames, kRate);
    const std::vector<double> right = Sine(330., 0.7, kFrames, kRate);

    PluginDriver fresh(kRate);
    Configure(fresh, oversampling);
    const PluginDriver::Output expected = fresh.Render(left, right, 512);

    for (const Past& past : Pasts())
    {
        PluginDriver used(kRate);
        Configure(used, oversampling);
        used.Render(past.left, past.right, 512);
        used.plugin.ForgetProcessingHistory();
        EXPECT_EQ(used.plugin.MeterReading(), 0.) << past.name;
        EXPECT_EQ(used.plugin.LastGainReductionDb(), 0.) << past.name;
        EXPECT_EQ(used.plugin.StateRecoveries(), 0u) << past.name;
        EXPECT_EQ(FirstDifference(used.Render(left, right, 512), expected), "") << "after " << past.name;
        EXPECT_EQ(used.plugin.GetLatency(), fresh.plugin.GetLatency());
    }
}

TEST_P(Reactivation, TheSpecifiedResetAloneKeepsThePast)
{
    const int oversampling = GetParam();
    const std::vector<double> left = Sine(200., 0.9, kFrames, kRate);
    PluginDriver fresh(kRate);
    Configure(fresh, oversampling);
    const PluginDriver::Output expected = fresh.Render(left, left, 512);

    PluginDriver used(kRate);
    Configure(used, oversampling);
    used.Render(Sine(120., 8., kFrames, kRate), Sine(90., 6., kFrames, kRate), 512);
    used.plugin.ResetProcessing();
    EXPECT_NE(FirstDifference(used.Render(left, left, 512), expected), "");
}

INSTANTIATE_TEST_SUITE_P(BothRates, Reactivation, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == 1 ? std::string("Oversampled") : std::string("BaseRate"); });

} // namespace
} // namespace dyx
