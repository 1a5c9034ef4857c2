// `dyx describe`: what a host learns, as the tool prints it.

#ifdef DYX_TEST_HAVE_APP

#include "app/commands/DescribeCommand.h"
#include "bindings/aax/HostSimulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

namespace dyx
{
namespace
{

// Loads the plug-in into a HostSimulator, prints what that host learned as JSON or as text, and
// compares the output with fixed facts. The JSON tests each get a fresh host and a parsed document
// from this helper; the text test sets up its own host and searches the printed string. The
// expected values are what a host sees, so a change to an ID or to the parameter order shows up
// here.
nlohmann::json DescribeAsJson()
{
    HostSimulator host;
    // EXPECT rather than ASSERT, because an ASSERT cannot return from a function that has a
    // result.
    EXPECT_EQ(host.Instantiate(1, 48000.), kAAXSuccess);
    std::ostringstream out;
    PrintDescriptionJson(host, out);
    return nlohmann::json::parse(out.str());
}

TEST(AAXDescribe, JsonHoldsTheIdentityAndBothComponents)
{
    const nlohmann::json json = DescribeAsJson();
    EXPECT_EQ(json["effectId"], "com.quenrith.aax.DYX");
    EXPECT_EQ(json["name"], "DYX");
    EXPECT_EQ(json["manufacturer"], "Quenrith");
    // The same number the text form shows as 0x60000 (6.0.0).
    EXPECT_EQ(json["version"], 0x60000);
    EXPECT_EQ(json["category"], 2);
    // Both components are expected although the helper instantiates only once. The stem format
    // 65538 is 0x10002, the form the text test searches for.
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"stemFormat": 1, "nativeId": "IEF1", "audioSuiteId": "IEA1", "manufacturerId": "Quen",
         "productId": "DYX1", "sidechain": true, "bypassAllowed": true},
        {"stemFormat": 65538, "nativeId": "IEF2", "audioSuiteId": "IEA2", "manufacturerId": "Quen",
         "productId": "DYX1", "sidechain": true, "bypassAllowed": true}])");
    EXPECT_EQ(json["components"], expected);
}

TEST(AAXDescribe, JsonListsTheParametersInRegistrationOrder)
{
    const nlohmann::json parameters = DescribeAsJson()["parameters"];
    // Stops the test before the fixed indices below could reach past the end of the list.
    ASSERT_EQ(parameters.size(), 15u);
    EXPECT_EQ(parameters[0], nlohmann::json::parse(R"({"id": "MasterBypassID", "name": "Master Bypass",
        "default": 0.0, "automatable": true, "taper": "boolean", "steps": 2, "type": "discrete",
        "defaultText": "bypass"})"));
    EXPECT_EQ(parameters[3], nlohmann::json::parse(R"({"id": "3", "name": "Attack", "default": 0.5,
        "automatable": true, "taper": "mapping pow 2", "steps": 128, "type": "continuous",
        "defaultText": "0.50ms"})"));
    EXPECT_EQ(parameters[5]["defaultText"], "0");
    // Position and ID are not the same thing: index 3 holds ID "3", but index 11 holds ID "12".
    EXPECT_EQ(parameters[11]["id"], "12");
    EXPECT_EQ(parameters[11]["name"], "Bypass");
}

TEST(AAXDescribe, TextShowsTheSameFacts)
{
    HostSimulator host;
    ASSERT_EQ(host.Instantiate(2, 48000.), kAAXSuccess);
    std::ostringstream out;
    PrintDescriptionText(host, out);
    const std::string text = out.str();
    // Plain substring searches, so the layout of the text may change as long as these facts stay
    // in it.
    for (const char* fact : {"com.quenrith.aax.DYX", "0x60000 (6.0.0)", "0x10002", "IEA2", "MasterBypassID",
                             "Highpass Filter", "mapping pow 2", "100.00%"})
        EXPECT_NE(text.find(fact), std::string::npos) << fact;
}

} // namespace
} // namespace dyx

#endif
