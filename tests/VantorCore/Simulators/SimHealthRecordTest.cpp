/*
 * Checks the SimHealth record: how after() folds an Outcome into the service fields or, given a
 * udid, into the entry of one device, how isDown, believedDown and deviceDown read the result, and
 * how save and load carry it through sim-health.json. after() returns the new record, so a test
 * can chain calls by assignment or try several outcomes on the same start. A first lost answer is
 * only counted and the second marks the service or device down, while an answer or a failure sets
 * the count back to 0.
 */
#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace simHealthRecordTest {
namespace {

using State = SimHealth::State;
using Outcome = SimHealth::Outcome;

// Small offsets keep the tables readable; at(1.25) is 1800000001.25 in the saved file.
Date at(double seconds) { return Clock::fromSecondsSince1970(1.8e9 + seconds); }

SimHealth record(State state, std::int64_t misses, std::optional<Date> since = std::nullopt) {
    SimHealth h;
    h.state = state;
    h.misses = misses;
    h.since = since;
    // A recognisable old text, so that a transition that neither replaces nor clears the detail
    // shows up.
    h.detail = "before";
    return h;
}

const std::string noAnswerText = "simctl list gave no answer in 15 s";

TEST(SimHealthAfter, ServiceTransitions) {
    struct Case {
        const char* name;
        SimHealth before;
        Outcome outcome;
        State state;
        std::optional<Date> since;
        std::int64_t misses;
        std::optional<std::string> detail;
    };
    const Date now = at(100);
    // since is the start of the current state: it stays while the state stays and becomes now when
    // the state changes. So an unavailable service that fails again keeps at(5), while a down
    // service that fails becomes unavailable from now. A failure is still a reply and sets misses
    // to 0. The detail follows the latest outcome even where the state does not move, as in the
    // first lost answer of an unavailable service.
    const Case cases[] = {
        {"answer clears a down service", record(State::notResponding, 3, at(0)), Outcome::answered(), State::ok,
         std::nullopt, 0, std::nullopt},
        {"failure keeps the start of unavailable", record(State::unavailable, 0, at(5)), Outcome::failed("x"),
         State::unavailable, at(5), 0, "x"},
        {"failure of an ok service", record(State::ok, 1), Outcome::failed("err"), State::unavailable, now, 0, "err"},
        {"failure of a down service", record(State::notResponding, 4, at(1)), Outcome::failed("err"),
         State::unavailable, now, 0, "err"},
        {"first lost answer only counts", record(State::ok, 0), Outcome::noAnswer(), State::ok, std::nullopt, 1,
         noAnswerText},
        {"first lost answer leaves unavailable", record(State::unavailable, 0, at(2)), Outcome::noAnswer(),
         State::unavailable, at(2), 1, noAnswerText},
        {"second lost answer marks down", record(State::ok, 1), Outcome::noAnswer(), State::notResponding, now, 2,
         noAnswerText},
        {"unavailable goes down on the second", record(State::unavailable, 1, at(2)), Outcome::noAnswer(),
         State::notResponding, now, 2, noAnswerText},
        {"down stays down from its start", record(State::notResponding, 2, at(3)), Outcome::noAnswer(),
         State::notResponding, at(3), 3, noAnswerText},
    };
    for (const Case& c : cases) {
        SimHealth after = c.before.after(c.outcome, now);
        EXPECT_EQ(after.state, c.state) << c.name;
        EXPECT_EQ(after.since, c.since) << c.name;
        EXPECT_EQ(after.misses, c.misses) << c.name;
        EXPECT_EQ(after.detail, c.detail) << c.name;
        // The time of the check moves on in every case, including a lost answer that changes no
        // state.
        EXPECT_EQ(after.checked, now) << c.name;
    }
}

TEST(SimHealthAfter, DeviceGoesDownOnTheSecondLostAnswerAndUpOnAnyAnswer) {
    const std::string udid = "0A1B2C3D-4E5F-6789-ABCD-EF0123456789";
    SimHealth h;
    h = h.after(udid, "iPhone", Outcome::noAnswer(), at(1));
    EXPECT_EQ(h.devices.at(udid).misses, 1);
    EXPECT_FALSE(h.deviceDown(udid));
    // Set by hand to show that after() carries it over unchanged.
    h.devices.at(udid).probePID = 42;
    h = h.after(udid, "iPhone 15", Outcome::noAnswer(), at(2));
    h = h.after(udid, "iPhone 15", Outcome::noAnswer(), at(3));
    ASSERT_TRUE(h.deviceDown(udid));
    // The device is down from the second lost answer at 2, not from the first at 1 or the latest
    // at 3.
    EXPECT_EQ(h.deviceDown(udid)->since, at(2));
    EXPECT_EQ(h.deviceDown(udid)->misses, 3);
    EXPECT_EQ(h.deviceDown(udid)->name, "iPhone 15");
    EXPECT_EQ(h.deviceDown(udid)->checked, at(3));
    EXPECT_EQ(h.deviceDown(udid)->probePID, 42) << "the recorded probe is the check's business";
    // The service-level fields are not the device's.
    EXPECT_EQ(h.misses, 0);
    EXPECT_EQ(h.checked, SimHealth::distantPast());

    // For a device a failure is as good as an answer, since it proves that the service replied.
    // Both outcomes start from the same down record h.
    for (const Outcome& outcome : {Outcome::answered(), Outcome::failed("no such device")}) {
        SimHealth up = h.after(udid, "iPhone 15", outcome, at(4));
        EXPECT_FALSE(up.deviceDown(udid));
        EXPECT_EQ(up.devices.at(udid).misses, 0);
        EXPECT_EQ(up.devices.at(udid).since, std::nullopt);
    }
    // A udid without an entry counts as not down.
    EXPECT_FALSE(h.deviceDown("11111111-2222-3333-4444-555555555555"));
}

TEST(SimHealthDown, OnlyNotRespondingCountsAndOnlyWhileFresh) {
    SimHealth h = record(State::notResponding, 2, at(0));
    // Freshness is measured from checked, which record() does not set. isDown takes no time and
    // reads the state alone, so it stays true after believedDown has lapsed.
    h.checked = at(0);
    EXPECT_TRUE(h.isDown());
    EXPECT_TRUE(h.believedDown(at(599)));
    EXPECT_FALSE(h.believedDown(at(601)));
    EXPECT_TRUE(h.isDown());
    h.state = State::unavailable;
    EXPECT_FALSE(h.isDown());
    EXPECT_FALSE(h.believedDown(at(1)));
}

TEST(SimHealthFile, SavesAndLoadsTheWholeRecord) {
    TestFolder folder;
    // Neither directory exists yet, so save has to create the whole path.
    const auto store = folder / "deep/store";
    // Halves and quarters are exact in binary, so the times can be compared for equality after
    // their trip through text.
    SimHealth h = record(State::notResponding, 2, at(0.5));
    h.checked = at(1.25);
    h.probePID = 77;
    h.probeStart = 1'800'000'000'123'456ull;
    h = h.after("AAAAAAAA-2222-3333-4444-555555555555", "iPad", Outcome::noAnswer(), at(2));
    h.save(store);
    EXPECT_EQ(SimHealth::load(store), h);

    const std::string text = *Files::read(store / "sim-health.json");
    EXPECT_NE(text.find("\"checked\":1800000001.25"), std::string::npos) << text;
    EXPECT_NE(text.find("\"state\":\"notResponding\""), std::string::npos) << text;

    // A default record, saved over the full one. Its empty optionals are left out of the file, not
    // written as null; with no devices in it, a plain search of the text is enough to tell.
    SimHealth fresh;
    fresh.save(store);
    const std::string freshText = *Files::read(store / "sim-health.json");
    for (const char* absent : {"since", "detail", "probePID", "probeStart"}) {
        EXPECT_EQ(freshText.find(absent), std::string::npos) << absent << " in " << freshText;
    }
}

TEST(SimHealthFile, UnreadableFilesLoadAsNothing) {
    TestFolder folder;
    EXPECT_EQ(SimHealth::load(folder.path()), std::nullopt);
    // Each text is refused for its own reason: it is not JSON, it lacks a required key, or its
    // state is unknown. Nothing is filled in with defaults.
    const char* texts[] = {
        "not json",
        R"({"state":"ok","checked":1,"devices":{}})",  // misses missing
        R"({"state":"gone","checked":1,"misses":0,"devices":{}})",
    };
    for (const char* text : texts) {
        // The temporary stream truncates the old text and closes at the end of the statement, so
        // load sees just this one.
        std::ofstream(folder / "sim-health.json") << text;
        EXPECT_EQ(SimHealth::load(folder.path()), std::nullopt) << text;
    }
    // An unknown key does no harm, and the optional keys may be absent.
    std::ofstream(folder / "sim-health.json") << R"({"state":"ok","checked":1,"misses":0,"devices":{},"extra":1})";
    EXPECT_TRUE(SimHealth::load(folder.path()));
}

}  // namespace

}  // namespace simHealthRecordTest
