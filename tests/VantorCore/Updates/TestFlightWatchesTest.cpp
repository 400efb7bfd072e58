/*
 * Covers the stored list of TestFlight watches and the reading of life spans typed as text.
 * Watches are added to, removed from and read back out of a JSON file, an upload is folded into a
 * watch by apply, and poll decides whether a client is needed at all. Times are passed in as
 * arguments, so expiry is tested without waiting.
 */
#include "TestFolder.hpp"
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Updates/ActivityLife.hpp"
#include "VantorCore/Updates/TestFlightWatches.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace testFlightWatchesTest {
namespace {

using namespace std::chrono_literals;
using State = TestFlightWatch::State;

// This is 2027-01-15T08:00:00Z, the same moment as the dates written out in the JSON below.
const Date t0 = Clock::fromSecondsSince1970(1'800'000'000);

double lifeOf(const TestFlightWatch& w) { return Clock::secondsBetween(w.since, w.until); }

TEST(TestFlightWatches, AddHoldsTheLifeAndReplacesTheAppsWatch) {
    TestFolder dir;
    const auto file = dir / "testflight-watch.json";
    // The three lives show the limits: 60 seconds is raised to 300, two days are cut to 21600 (six
    // hours), and no life given means 3600. An empty or absent name falls back on the bundle id.
    TestFlightWatches::add("com.a", std::string("My App"), 60, t0, file);
    TestFlightWatches::add("com.b", std::string(""), 2 * 86400, t0, file);
    TestFlightWatches::add("com.c", std::nullopt, std::nullopt, t0, file);
    auto list = TestFlightWatches::current(t0, file);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "My App");
    EXPECT_EQ(lifeOf(list[0]), 300);
    EXPECT_EQ(list[1].name, "com.b");
    EXPECT_EQ(lifeOf(list[1]), 21600);
    EXPECT_EQ(lifeOf(list[2]), 3600);

    // Adding the same app again doesn't grow the list. The new watch goes to the end with a fresh
    // start time.
    TestFlightWatches::add("com.a", std::string("Again"), std::nullopt, t0 + 10s, file);
    list = TestFlightWatches::current(t0 + 10s, file);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back().bundleID, "com.a");
    EXPECT_EQ(list.back().since, t0 + 10s);
    TestFlightWatches::remove("com.b", t0 + 20s, file);
    // Removing an app that has no watch changes nothing.
    TestFlightWatches::remove("com.never", t0 + 20s, file);
    EXPECT_EQ(TestFlightWatches::current(t0 + 20s, file).size(), 2u);
    // Lapsed watches leave the list.
    EXPECT_EQ(TestFlightWatches::current(t0 + 3605s, file).size(), 1u);
}

TEST(TestFlightWatches, AnUndecodableFileIsSetAsideNotOverwritten) {
    TestFolder dir;
    const auto file = dir / "testflight-watch.json";
    // The state "sleeping" is no known state and "until" is absent, so the list can't be decoded
    // and reads as empty.
    std::ofstream(file) << R"([{"bundleID":"com.a","name":"A","since":"2027-01-15T08:00:00Z","state":"sleeping"}])";
    EXPECT_TRUE(TestFlightWatches::current(t0, file).empty());
    TestFlightWatches::add("com.b", std::nullopt, std::nullopt, t0, file);
    EXPECT_EQ(TestFlightWatches::current(t0, file).size(), 1u);
    int setAside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("testflight-watch.json.bad-")) ++setAside;
    // Reading twice and adding once leaves a single copy set aside, since the add wrote a good
    // file in its place.
    EXPECT_EQ(setAside, 1);
}

TEST(TestFlightWatches, AppliesAnUploadInsideItsWindow) {
    TestFlightWatch w{"com.a", "A", t0, t0 + 3600s, State::waiting, {}, {}, {}, {}};
    const Date now = t0 + 60s;
    auto upload = [](Date at, const char* processing) { return TestFlight::Upload{"1.4", "51", processing, at}; };
    // An upload may be somewhat older than the watch: 46 minutes before its start is too old, 44
    // minutes in the cases below still counts. The early one leaves the state alone but still
    // records the time of the check.
    const TestFlightWatch early = TestFlightWatches::apply(upload(t0 - 46min, "VALID"), w, now);
    EXPECT_EQ(early.state, State::waiting);
    EXPECT_EQ(early.checked, now);
    struct Case {
        const char* word;
        State state;
        bool ended;
    };
    // The words are matched with their case, so "valid" isn't VALID and counts as still
    // processing, as PROCESSING does.
    for (const Case& c : {Case{"VALID", State::ready, true}, Case{"FAILED", State::failed, true},
                          Case{"INVALID", State::failed, true}, Case{"valid", State::processing, false},
                          Case{"PROCESSING", State::processing, false}}) {
        const TestFlightWatch got = TestFlightWatches::apply(upload(t0 - 44min, c.word), w, now);
        EXPECT_EQ(got.state, c.state) << c.word;
        EXPECT_EQ(got.ended.has_value(), c.ended) << c.word;
        EXPECT_EQ(got.build, "51");
    }
    EXPECT_EQ(TestFlightWatches::line(TestFlightWatches::apply(upload(t0, "VALID"), w, now)), "A  ready  1.4 (51)");
    // With a build but no version the line keeps the brackets alone.
    TestFlightWatch buildOnly = w;
    buildOnly.build = "7";
    EXPECT_EQ(TestFlightWatches::line(buildOnly), "A  waiting  (7)");
    EXPECT_EQ(TestFlightWatches::line(w), "A  waiting");
}

TEST(TestFlightWatches, PollAsksNothingWhenNoWatchIsDue) {
    TestFolder dir;
    const auto file = dir / "testflight-watch.json";
    TestFlightWatches::add("com.a", std::nullopt, std::nullopt, t0, file);
    int asked = 0;
    // Counts how often poll wants a client and never gives one, so no request can go out.
    auto noKey = [&] {
        ++asked;
        return std::optional<TestFlight::Client>();
    };
    // Due but no key: unchanged, nothing written.
    const auto before = std::filesystem::last_write_time(file);
    EXPECT_EQ(TestFlightWatches::poll(t0 + 1s, noKey, file).size(), 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
    // Ended watches are never due.
    std::ofstream(file) << R"([{"bundleID":"com.a","ended":"2027-01-15T08:00:00Z","name":"A","since":"2027-01-15T08:00:00Z",)"
                           R"("state":"ready","until":"2027-01-15T09:00:00Z"}])";
    const Date ended = *IsoDate::parse("2027-01-15T08:00:00Z");
    // An ended watch stays listed for 900 seconds. Its "until" is an hour after the end, so it is
    // the end time that drops it at 08:15.
    EXPECT_EQ(TestFlightWatches::poll(ended + 899s, noKey, file).size(), 1u);
    EXPECT_EQ(TestFlightWatches::poll(ended + 900s, noKey, file).size(), 0u);
    EXPECT_EQ(asked, 1);
}

TEST(ActivityLife, ReadsUnitsAndBareMinutes) {
    // A bare number means minutes, so "45" is 45 * 60 = 2700 seconds. Spaces around the text and
    // an uppercase unit are accepted. Zero, negative amounts, the unit "d" and a unit without a
    // number give no life.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"10m", 600}, {"45", 2700}, {" 2H ", 7200}, {"90s", 90}, {"1.5h", 5400},
        {"", std::nullopt}, {"0m", std::nullopt}, {"-5m", std::nullopt}, {"5d", std::nullopt}, {"m", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(NotchActivities::life(text), seconds) << text;
}

}  // namespace
}  // namespace testFlightWatchesTest
