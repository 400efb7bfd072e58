/*
 * Checks how the guard's configuration and event values are read from JSON text, written back and
 * adjusted. `read` serves the tests that expect decodable text, while the tests for bad input use
 * the decoder that returns an empty result. The other tests call `current` and `merged` on plain
 * values and compare what comes back, so no file and no present time is involved. Dates are built
 * from fixed second counts, which keeps the expected values exact.
 */
#include "VantorCore/NetGuard/NetGuardConfig.hpp"
#include "VantorCore/NetGuard/NetGuardEvent.hpp"

#include <gtest/gtest.h>

namespace netGuardConfigTest {
namespace {

Date at(double secondsSinceReference) { return Clock::fromSecondsSinceReference(secondsSinceReference); }

NetGuardConfig read(const std::string& text) { return Json::fromJsonOrThrow<NetGuardConfig>(text, Json::Form::reference); }

// `id` fills the first and the third field, so services with different ids differ in both.
NetGuardService service(const std::string& id, const std::string& name) { return NetGuardService{id, name, id, true, false}; }

TEST(NetGuardConfig, AnEmptyObjectAndNullsReadAsTheDefaults) {
    NetGuardConfig empty = read("{}");
    // Equality alone would still pass if a default were changed, so the lines below also hold the
    // numbers themselves.
    EXPECT_EQ(empty, NetGuardConfig{});
    EXPECT_FALSE(empty.enabled);
    EXPECT_TRUE(empty.links.empty());
    EXPECT_EQ(empty.interval, 5.0);
    EXPECT_EQ(empty.suspectInterval, 2.0);
    EXPECT_EQ(empty.meteredInterval, 30.0);
    EXPECT_EQ(empty.meteredStandbyInterval, 300.0);
    EXPECT_EQ(empty.failuresToLeave, 3);
    EXPECT_EQ(empty.successesToReturn, 6);
    EXPECT_EQ(empty.returnHold, 60.0);
    EXPECT_EQ(empty.penalty, 300.0);
    EXPECT_EQ(empty.grace, 20.0);
    EXPECT_TRUE(empty.notifySwitch && empty.notifyBack && empty.notifyDown && empty.autoReturn);
    EXPECT_EQ(empty.monthlyWarningMB, 0);

    // A null counts as a missing key: `interval` keeps its 5.0 and `pinned` stays empty, so
    // `enabled` is the sole difference from the defaults.
    NetGuardConfig on = read(R"({"enabled":true,"interval":null,"pinned":null})");
    NetGuardConfig expected;
    expected.enabled = true;
    EXPECT_EQ(on, expected);
}

TEST(NetGuardConfig, WritesWithoutEmptyOptionalsAndReadsBackEqual) {
    NetGuardConfig config;
    std::string text = *Json::toJson(config, Json::Form::reference);
    // Empty optionals leave no key at all, not even a null. The next loop shows that this applies
    // to optionals only: a zero, a true and an empty list are still written.
    for (const char* key : {"\"pinned\"", "\"pinnedUntil\"", "\"pausedUntil\""}) EXPECT_EQ(text.find(key), std::string::npos) << key;
    for (const char* key : {"\"monthlyWarningMB\"", "\"notifyDown\"", "\"links\"", "\"grace\""}) EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_EQ(read(text), config);

    config.enabled = true;
    config.links = {{"mac:a", true, false}, {"link:usb0", false, true}};
    config.pinned = "mac:a";
    // A half second has an exact binary form, so the comparison can demand that the fraction
    // survives the text.
    config.pinnedUntil = at(800000000.5);
    config.paused = true;
    config.pausedUntil = at(800000900);
    config.interval = 7.25;
    EXPECT_EQ(read(*Json::toJson(config, Json::Form::reference)), config);
    // The date is a bare count of seconds. The search matches a prefix, so a trailing ".0" would
    // pass as well.
    EXPECT_NE(Json::toJson(config, Json::Form::reference)->find("\"pausedUntil\":800000900"), std::string::npos);
}

TEST(NetGuardConfig, AWrongTypeOrAnIncompleteLinkSpoilsTheWholeFile) {
    // One defect for each text: a string for a flag, a string for a number, a fraction for a
    // count, a link with two of its three fields, an object for a list, text for a date, a list at
    // the top, and an unclosed object.
    for (const char* text : {R"({"enabled":"yes"})", R"({"interval":"5"})", R"({"failuresToLeave":2.5})",
                             R"({"links":[{"id":"a","enabled":true}]})", R"({"links":{}})", R"({"pinnedUntil":"2026"})",
                             R"([])", R"({"enabled":true)"}) {
        EXPECT_FALSE(Json::fromJson<NetGuardConfig>(text, Json::Form::reference)) << text;
    }
    // An unknown key is skipped, and 4.0 passes as a count because it has no fraction, unlike 2.5
    // above.
    EXPECT_EQ(read(R"({"somethingNew":1,"failuresToLeave":4.0})").failuresToLeave, 4);
}

TEST(NetGuardConfig, CurrentLiftsExpiredLimitsOnly) {
    const Date now = at(1000);
    // The input comes first, then what must remain. For the optionals just their presence is
    // compared.
    struct Case {
        const char* name;
        bool paused;
        std::optional<Date> pausedUntil;
        std::optional<std::string> pinned;
        std::optional<Date> pinnedUntil;
        bool pausedAfter;
        bool pausedUntilAfter;
        bool pinnedAfter;
        bool pinnedUntilAfter;
    };
    // A limit equal to now (1000) has already run out, while 1001 has not. A limit is cleared
    // together with the pause or pin it belongs to, so a past limit standing alone is kept.
    const Case cases[] = {
        {"pause ends exactly now", true, now, {}, {}, false, false, false, false},
        {"pause without a limit", true, {}, {}, {}, true, false, false, false},
        {"pause still running", true, at(1001), {}, {}, true, true, false, false},
        {"no pause, past limit kept", false, at(10), {}, {}, false, true, false, false},
        {"limit without a pin kept", false, {}, {}, at(10), false, false, false, true},
        {"expired pin", false, {}, "a", at(999), false, false, false, false},
        {"pin without a limit", false, {}, "a", {}, false, false, true, false},
    };
    for (const Case& c : cases) {
        NetGuardConfig config;
        config.paused = c.paused;
        config.pausedUntil = c.pausedUntil;
        config.pinned = c.pinned;
        config.pinnedUntil = c.pinnedUntil;
        NetGuardConfig current = config.current(now);
        EXPECT_EQ(current.paused, c.pausedAfter) << c.name;
        EXPECT_EQ(current.pausedUntil.has_value(), c.pausedUntilAfter) << c.name;
        EXPECT_EQ(current.pinned.has_value(), c.pinnedAfter) << c.name;
        EXPECT_EQ(current.pinnedUntil.has_value(), c.pinnedUntilAfter) << c.name;
    }
}

TEST(NetGuardConfig, MergedAppendsNewServicesAndMarksMobileOnesMetered) {
    // The flag follows from the name: the first two services count as metered, "Wi-Fi" does not.
    std::vector<NetGuardService> services{service("s1", "iPhone USB"), service("s2", "HUAWEI Mobile"), service("s3", "Wi-Fi")};
    NetGuardConfig merged = NetGuardConfig{}.merged(services);
    ASSERT_EQ(merged.links.size(), 3u);
    EXPECT_EQ(merged.links[0], (NetGuardLink{"s1", true, true}));
    EXPECT_EQ(merged.links[1], (NetGuardLink{"s2", true, true}));
    EXPECT_EQ(merged.links[2], (NetGuardLink{"s3", true, false}));
    // Merging the same services again changes nothing, so repeated merges cannot duplicate a link.
    EXPECT_EQ(merged.merged(services), merged);

    NetGuardConfig owned = merged;
    owned.links[2].enabled = false;
    // `s1` and `s2` are not in this list, yet their links stay: three old ones plus `s9` make
    // four. The new link goes last although its service is named first, and the owner's
    // switched-off `s3` stays off.
    NetGuardConfig again = owned.merged({service("s9", "USB 5G Dongle"), service("s3", "Wi-Fi")});
    ASSERT_EQ(again.links.size(), 4u);
    EXPECT_FALSE(again.links[2].enabled);
    EXPECT_EQ(again.links[3], (NetGuardLink{"s9", true, true}));
}

TEST(NetGuardEvent, WritesOnlyWhatItHolds) {
    NetGuardEvent down{NetGuardEvent::Kind::allDown, std::nullopt, std::nullopt, std::nullopt, at(100)};
    EXPECT_EQ(*Json::toJson(down, Json::Form::reference), R"({"date":100.0,"kind":"allDown"})");
    NetGuardEvent failover{NetGuardEvent::Kind::failover, "a", "b", NetGuardResult::portal, at(100.5)};
    EXPECT_EQ(Json::fromJson<NetGuardEvent>(*Json::toJson(failover, Json::Form::reference), Json::Form::reference), failover);
    // `kind` and `date` are required. `why` may be missing, but if it is there it has to be a
    // known word.
    for (const char* text : {R"({"kind":"sideways","date":1})", R"({"kind":"back"})", R"({"date":1})",
                             R"({"kind":"failover","why":"maybe","date":1})"}) {
        EXPECT_FALSE(Json::fromJson<NetGuardEvent>(text, Json::Form::reference)) << text;
    }
}

}  // namespace
}  // namespace netGuardConfigTest
