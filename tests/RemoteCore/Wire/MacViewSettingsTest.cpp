/*
 * Checks settings kept for each Mac: which load style is shown, how two sets of push settings
 * compare, which facts are taken from a status, and where a push kind leads. The load style test
 * runs as one sequence on a single choice object, so later expectations rest on earlier set calls.
 * Decoding is checked beside the in-memory rules, because the two treat unknown names differently.
 */
#include "RemoteCore/Wire/MacViewSettings.hpp"

#include <gtest/gtest.h>

namespace macViewSettingsTest {
namespace {

TEST(LoadStyleChoice, PerMacSharedAndReportedStyles) {
    LoadStyleChoice choice;
    // With nothing chosen for this Mac the reported style is used; an absent or misspelled report
    // gives bars.
    EXPECT_EQ(choice.style("a", std::string("dials")), LoadStyle::dials);
    EXPECT_EQ(choice.style("a", std::nullopt), LoadStyle::bars);
    EXPECT_EQ(choice.style("a", std::string("Dials")), LoadStyle::bars);
    choice.set(LoadStyle::dials, "a");
    // Turning sharing on hides the dials stored for "a" but does not erase them: they come back
    // once sharing is turned off below.
    choice.setOneForAll(true, LoadStyle::charts);
    EXPECT_EQ(choice.style("a", std::nullopt), LoadStyle::charts);
    EXPECT_EQ(choice.style("b", std::string("dials")), LoadStyle::charts);
    choice.set(LoadStyle::bars, "b");  // changes the shared style only
    EXPECT_EQ(choice.shared, LoadStyle::bars);
    EXPECT_FALSE(choice.perMac.contains("b"));
    choice.setOneForAll(false, LoadStyle::charts);
    EXPECT_EQ(choice.style("a", std::nullopt), LoadStyle::dials);

    auto decoded = Json::fromJson<LoadStyleChoice>(R"({"oneForAll":true,"perMac":{"a":"dials"}})", Json::Form::wire);
    ASSERT_TRUE(decoded);
    // The text turns sharing on but names no shared style; the result is then the reported charts,
    // not the dials stored for "a".
    EXPECT_EQ(decoded->style("a", std::string("charts")), LoadStyle::charts);
    // Inside perMac a misspelled style fails the whole decode, where a misspelled report merely
    // gives bars. The perMac member itself is required.
    EXPECT_FALSE(Json::fromJson<LoadStyleChoice>(R"({"oneForAll":false,"perMac":{"a":"Dials"}})", Json::Form::wire));
    EXPECT_FALSE(Json::fromJson<LoadStyleChoice>(R"({"oneForAll":false})", Json::Form::wire));
}

TEST(MacPushSettings, CompareTellsWhatEachSideWantsMore) {
    const MacPushSettings five{false, true, 5}, ten{false, true, 10};
    // The first flag says the left side wants more, the second the right side. For the last value
    // the smaller number wants more, so 5 against 10 gives true, false.
    EXPECT_EQ(MacPushSettings::compare(five, ten), std::make_pair(true, false));
    EXPECT_EQ(MacPushSettings::compare(MacPushSettings{false, false, 5}, MacPushSettings{true, false, 5}),
              std::make_pair(false, true));
    EXPECT_EQ(MacPushSettings::compare(five, five), std::make_pair(false, false));
    EXPECT_FALSE(Json::fromJson<MacPushSettings>(R"({"power":true,"watchdog":true})", Json::Form::wire));
}

TEST(MacFactsAndRoutes, FactsFromAStatusAndRoutesByKind) {
    RemoteStatus status;
    status.vantorVersion = "2.1";
    MacFacts bare(status);
    EXPECT_EQ(bare.vantorVersion, "2.1");
    EXPECT_FALSE(bare.powerKind || bare.powerName);
    status.power = RemotePower{"ups", "Back-UPS", 90, false, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(MacFacts(status).powerName, "Back-UPS");

    struct Case {
        std::optional<std::string> kind;
        std::optional<PushRoute> route;
    } cases[] = {
        {std::nullopt, std::nullopt}, {"queue", PushRoute::queue}, {"queuedone", PushRoute::ai},
        {"diskhealth", PushRoute::disks}, {"internet", PushRoute::mac}, {"Queue", std::nullopt}, {"other", std::nullopt},
    };
    // Kinds match by exact case, so "Queue" has no route although "queue" has one.
    for (const Case& c : cases) EXPECT_EQ(pushRouteFor(c.kind), c.route) << c.kind.value_or("(none)");
}

}  // namespace
}  // namespace macViewSettingsTest
