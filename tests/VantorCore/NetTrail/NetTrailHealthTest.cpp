/*
 * Checks the health record of the collector: how its three states and its age make one overall
 * state, how it is read from its file, and how lookup counters set the attribution state. Most
 * tests are tables of cases whose index is printed on failure. Times are given relative to a fixed
 * moment, so the age limit can be tested to the second, while files go into a temporary folder.
 */
#include "VantorCore/NetTrail/NetTrailHealth.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace netTrailHealthTest {
namespace {

using State = NetTrailHealth::State;

// Second 0 is 2027-01-15T08:00:00Z, the time seen in the JSON texts below.
Date at(double seconds) {
    return Date{} + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(1'800'000'000.0 + seconds));
}

// The arguments follow the order collector, names, attribution, then the time of the last update
// relative to second 0, where negative means the past.
NetTrailHealth health(State collector, State names, State attribution, double updated) {
    NetTrailHealth h;
    h.collector = collector;
    h.names = names;
    h.attribution = attribution;
    h.updated = at(updated);
    return h;
}

TEST(NetTrailHealthTest, OverallState) {
    struct Case {
        NetTrailHealth record;
        State overall;
    };
    // A collector that is off or unavailable decides alone, even when the record is a day old. An
    // ok record may be 180 s old and is degraded at 181. A part that is starting outranks a
    // degraded one, and a part that is learning makes the whole degraded.
    const std::vector<Case> cases = {
        {health(State::off, State::ok, State::ok, -86400), State::off},
        {health(State::unavailable, State::ok, State::ok, -86400), State::unavailable},
        {health(State::ok, State::ok, State::ok, -180), State::ok},
        {health(State::ok, State::ok, State::ok, -181), State::degraded},
        {health(State::ok, State::ok, State::ok, 3600), State::ok},  // in the future: not stale
        {health(State::degraded, State::starting, State::ok, 0), State::starting},
        {health(State::learning, State::ok, State::ok, 0), State::degraded},
        {health(State::ok, State::ok, State::learning, 0), State::degraded},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].record.overall(at(0)), cases[i].overall) << i;
}

TEST(NetTrailHealthTest, FreshRecordAndItsFile) {
    NetTrailHealth fresh;
    fresh.updated = at(0);
    // A new record has no coverage, and that key is left out instead of being written as null. The
    // other keys appear even when empty.
    EXPECT_EQ(Json::toJson(fresh, Json::Form::store),
              R"({"attribution":"starting","collector":"starting","detail":[],"macBuild":"","names":"starting","privcheck":-1,"updated":"2027-01-15T08:00:00Z"})");

    TestFolder folder;
    Files::createDirectories(folder / "nettrail");
    // Writes the text where load() looks for it, nettrail/health.json under the given folder, and
    // reads it back, so each call replaces the record before it.
    auto load = [&](const std::string& text) {
        Files::writeAtomically(folder / "nettrail/health.json", text);
        return NetTrailHealth::load(folder.path());
    };
    // The unknown key "extra" is passed over, so a record with more keys than expected still
    // loads.
    const std::string whole =
        R"({"attribution":"ok","collector":"ok","coverage":0.5,"detail":["a"],"macBuild":"6.1.0","names":"learning","privcheck":0,"updated":"2027-01-15T08:00:00Z","extra":1})";
    auto loaded = load(whole);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->names, State::learning);
    EXPECT_EQ(loaded->coverage, 0.5);
    EXPECT_EQ(loaded->detail, std::vector<std::string>{"a"});
    // An unknown state word ("fine") makes the whole record unreadable instead of falling back to
    // some state.
    EXPECT_FALSE(load(R"({"attribution":"ok","collector":"ok","detail":[],"macBuild":"","names":"fine","privcheck":0,"updated":"2027-01-15T08:00:00Z"})"));
    // Here macBuild is missing; it may be empty but not absent.
    EXPECT_FALSE(load(R"({"attribution":"ok","collector":"ok","detail":[],"names":"ok","privcheck":0,"updated":"2027-01-15T08:00:00Z"})"));
    // Coverage is optional, and null counts as absent.
    auto withoutCoverage = load(R"({"attribution":"ok","collector":"ok","coverage":null,"detail":[],"macBuild":"","names":"ok","privcheck":0,"updated":"2027-01-15T08:00:00Z"})");
    ASSERT_TRUE(withoutCoverage);
    EXPECT_FALSE(withoutCoverage->coverage);
    EXPECT_FALSE(NetTrailHealth::load(folder / "missing"));
}

TEST(NetTrailHealthTest, AttributionStateFromItsCounters) {
    struct Case {
        State collector, before;
        std::int64_t asked, unknownChain;
        State after;
    };
    // From 50 lookups on, the share of unknown chains decides, whatever the state was: 3 of 50 is
    // 6 % and degraded, 2 of 50 is 4 % and ok. Below 50 the share is ignored, even at 49 of 49,
    // and the state changes only from starting to ok, when the collector is ok.
    const std::vector<Case> cases = {
        {State::ok, State::starting, 50, 3, State::degraded},   // 6 %
        {State::ok, State::starting, 50, 2, State::ok},         // 4 %
        {State::ok, State::ok, 100, 5, State::ok},              // exactly 5 % is not above it
        {State::ok, State::ok, 100, 6, State::degraded},
        {State::degraded, State::degraded, 1000, 0, State::ok},  // enough lookups: the share alone
        {State::ok, State::starting, 49, 49, State::ok},        // too few: follows the collector
        {State::degraded, State::starting, 49, 0, State::starting},
        {State::ok, State::degraded, 10, 0, State::degraded},   // only ever from starting
        {State::ok, State::starting, 0, 0, State::ok},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        NetTrailHealth h;
        h.collector = cases[i].collector;
        h.attribution = cases[i].before;
        h.takeAttribution(cases[i].asked, cases[i].unknownChain);
        EXPECT_EQ(h.attribution, cases[i].after) << i;
    }
}

TEST(NetTrailHealthTest, BuildIsTheKernelRelease) {
    TestFolder folder;
    Files::createDirectories(folder / "sys/kernel");
    Files::writeAtomically(folder / "sys/kernel/osrelease", "6.1.0-28-amd64\n");
    // The line break at the end of the file is not part of the build.
    EXPECT_EQ(NetTrailHealth::currentMacBuild(folder.path()), "6.1.0-28-amd64");
    EXPECT_EQ(NetTrailHealth::currentMacBuild(folder / "none"), "");
    // Without a folder the running system is asked, which has a release of its own.
    EXPECT_FALSE(NetTrailHealth::currentMacBuild().empty());
}

}  // namespace
}  // namespace netTrailHealthTest
