/*
 * Checks the JSON answer given to an agent session about its own recorded traffic for one day. The
 * tests write settings, health and day files through NetTrailFiles and NetTrailSettings, then call
 * NetTrailAnswer::answer with a date, a callback that supplies the session and a clock time, and
 * parse the text that comes back. The switch in the settings comes first: while it is off, neither
 * the recorded days nor the session callback matter. Tests on the NetTrailAnswerOn fixture start
 * with it turned on, those on InBerlin without that step. Single entries are also checked directly
 * through entryObject.
 */
#include "VantorCore/NetTrail/NetTrailAnswer.hpp"

#include "InBerlin.hpp"
#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailHealth.hpp"
#include "VantorCore/NetTrail/NetTrailSettings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace netTrailAnswerTest {
namespace {

using json = nlohmann::json;

// Agent, pid and the third number make up the key under which a day stores the session, here
// "claude-4242-777". The two empty fields at the end are the title and the transcript.
const NetTrailSession session{"claude", 4242, 777, "/work/app", std::nullopt, std::nullopt};

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// The fixed times are 08:00 and 09:00 UTC on 5 January 2026, which the entry test expects back as
// text. The bytes argument sets only the incoming count; the outgoing count is 1 throughout.
NetTrailEntry entry(std::optional<std::string> name, std::optional<std::string> owner, std::uint64_t bytes,
                    std::int64_t connections = 1) {
    NetTrailEntry e = NetTrailEntry::opened(std::move(name), std::move(owner), 64500, at(1767600000));
    e.last = at(1767603600);
    e.connections = connections;
    e.rx = bytes;
    e.tx = 1;
    e.addresses = {"8.8.8.8"};
    e.addressCount = 1;
    return e;
}

// The key alone picks the file, whatever date the day itself carries. The day key test relies on
// this to store a valid day under malformed names.
void writeDay(const std::string& key, const NetTrailDay& day) {
    NetTrailFiles::write(day, NetTrailFiles::day(key, NetTrailFiles::days()));
}

// Adds a second session with an entry of its own beside the given one, so a test can notice an
// answer that mixes sessions. The date inside stays 2026-01-05 even when a test writes the day
// under another key.
NetTrailDay dayWith(const NetTrailSessionDay& record) {
    NetTrailDay day = NetTrailDay::opened("2026-01-05", at(1767600000));
    day.sessions[record.session.key()] = record;
    NetTrailSessionDay other = NetTrailSessionDay::of({"codex", 1, 2, std::nullopt, std::nullopt, std::nullopt});
    other.entries["o:Elsewhere"] = entry(std::nullopt, "Elsewhere", 5);
    day.sessions[other.session.key()] = other;
    return day;
}

void switchOn() {
    NetTrailSettings settings;
    settings.enabled = true;
    settings.save();
}

// The session is handed over as a callback rather than a value, because the answer decides whether
// it is asked for at all.
json ask(const std::optional<std::string>& date, std::optional<NetTrailSession> own = session, Date now = Clock::now()) {
    return json::parse(NetTrailAnswer::answer(date, [own] { return own; }, now));
}

class NetTrailAnswerOn : public InBerlin {
protected:
    void SetUp() override {
        InBerlin::SetUp();
        switchOn();
    }
};

TEST_F(InBerlin, TrailOffAnswersOnlyThatEvenWithDaysRecordedAndAsksForNoSession) {
    NetTrailSessionDay record = NetTrailSessionDay::of(session);
    record.entries["o:X"] = entry(std::nullopt, "X", 10);
    writeDay("2026-01-05", dayWith(record));
    bool asked = false;
    auto answer = json::parse(NetTrailAnswer::answer("2026-01-05", [&] {
        asked = true;
        return std::optional<NetTrailSession>(session);
    }));
    // The whole object is compared, so any additional key, such as an agent or entries from the
    // recorded day, would fail the test.
    EXPECT_EQ(answer, (json{{"date", "2026-01-05"}, {"state", "off"}, {"note", NetTrailAnswer::offNote}}));
    EXPECT_FALSE(asked);
    // Today's key in the local calendar: 23:30 UTC on 5 January is the 6th in Berlin.
    EXPECT_EQ(ask(std::nullopt, session, at(1767655800))["date"], "2026-01-06");
}

TEST_F(NetTrailAnswerOn, StateFollowsTheHealthAndNoSessionGetsItsNote) {
    // No health has been written by this test yet, and that reads as "starting" rather than as an
    // error.
    EXPECT_EQ(ask("2026-01-05", std::nullopt),
              (json{{"date", "2026-01-05"}, {"state", "starting"}, {"note", NetTrailAnswer::noSessionNote}}));
    NetTrailHealth health;
    health.collector = health.names = health.attribution = NetTrailHealth::State::ok;
    health.updated = Clock::now();
    NetTrailFiles::write(health, NetTrailFiles::health());
    EXPECT_EQ(ask("2026-01-05", std::nullopt)["state"], "ok");
    health.names = NetTrailHealth::State::unavailable;  // as on Linux, without a resolver log
    NetTrailFiles::write(health, NetTrailFiles::health());
    EXPECT_EQ(ask("2026-01-05", std::nullopt)["state"], "degraded");
    // The names are still unavailable from the step before, so this also shows that a missing
    // collector outranks the "degraded" that missing names alone give.
    health.collector = NetTrailHealth::State::unavailable;
    NetTrailFiles::write(health, NetTrailFiles::health());
    EXPECT_EQ(ask("2026-01-05", std::nullopt)["state"], "unavailable");
}

TEST_F(NetTrailAnswerOn, TheSessionsOwnEntriesLargestFirstAndAtMostAHundred) {
    NetTrailSessionDay record = NetTrailSessionDay::of(session);
    // Byte counts rise from 1000 to 1149, so host149 must come first and the hundredth entry, at
    // 1149 - 99 = 1050 bytes, is host50. With two connections each, the total over all
    // destinations is 300; summing only the listed hundred would give 200.
    for (int i = 0; i < 150; ++i)
        record.entries["n:host" + std::to_string(i)] = entry("host" + std::to_string(i) + ".example", std::nullopt,
                                                             static_cast<std::uint64_t>(1000 + i), 2);
    record.udpNoAddress = 3;
    writeDay("2026-01-05", dayWith(record));

    auto answer = ask("2026-01-05");
    EXPECT_EQ(answer["agent"], "claude");
    EXPECT_EQ(answer["connections"], 300);  // all 150 destinations
    EXPECT_EQ(answer["udp_without_address"], 3);
    EXPECT_FALSE(answer.contains("note"));
    ASSERT_EQ(answer["entries"].size(), 100u);
    EXPECT_EQ(answer["entries"][0]["name"], "host149.example");
    EXPECT_EQ(answer["entries"][99]["name"], "host50.example");
    // Searching the dumped text covers every key and every nesting level, so a leak in a field
    // this test does not know about is noticed as well.
    EXPECT_EQ(answer.dump().find("Elsewhere"), std::string::npos);  // never another session's
    EXPECT_EQ(answer.dump().find("8.8.8.8"), std::string::npos);    // never an address

    // A session that is recorded but has no entries gets an empty list and a zero count without a
    // note. The note is for a day in which nothing is stored for the session.
    NetTrailSessionDay empty = NetTrailSessionDay::of(session);
    writeDay("2026-01-06", dayWith(empty));
    auto nothing = ask("2026-01-06");
    EXPECT_EQ(nothing["entries"], json::array());
    EXPECT_EQ(nothing["connections"], 0);
    EXPECT_FALSE(nothing.contains("note"));
}

TEST_F(NetTrailAnswerOn, AnEntryShowsWhatIsKnownOfItsDestination) {
    NetTrailEntry unnamed = entry(std::nullopt, std::nullopt, 10);
    // The comparison below has no new_owner key, so a false value is left out just like an unset
    // one. With neither name nor owner, a fixed text stands in for the owner.
    unnamed.newOwner = false;
    NetTrailEntry named = entry("api.example.com", std::nullopt, 20);
    NetTrailEntry fresh = entry(std::nullopt, "EXAMPLE-NET", 30);
    fresh.newOwner = true;
    EXPECT_EQ(json::parse(Compact::json(NetTrailAnswer::entryObject(unnamed))),
              (json{{"connections", 1}, {"bytes_in", 10}, {"bytes_out", 1}, {"first", "2026-01-05T08:00:00Z"},
                    {"last", "2026-01-05T09:00:00Z"}, {"owner", "private or unknown network"}}));
    auto n = json::parse(Compact::json(NetTrailAnswer::entryObject(named)));
    EXPECT_EQ(n["name"], "api.example.com");
    // A name is enough to describe the destination, so the fallback owner text must not appear
    // beside it.
    EXPECT_FALSE(n.contains("owner"));
    EXPECT_FALSE(n.contains("new_owner"));
    auto f = json::parse(Compact::json(NetTrailAnswer::entryObject(fresh)));
    EXPECT_EQ(f["owner"], "EXAMPLE-NET");
    EXPECT_EQ(f["new_owner"], true);
}

TEST_F(NetTrailAnswerOn, OnlyAnAsciiDayKeyIsLookedUp) {
    NetTrailSessionDay record = NetTrailSessionDay::of(session);
    record.entries["o:X"] = entry(std::nullopt, "X", 10);
    // Each key has a file of its own name holding the session: none of them may be read.
    const std::string keys[] = {"2026-1-5", "٢٠٢٦-٠١-٠٥", "２０２６-０１-０５", "2026-01-0５", "2026/01/05", "2026-01-05 ",
                                "../days/2026-01-05"};
    writeDay("2026-01-05", dayWith(record));
    // The agent is still reported, since it comes from the supplied session and not from the file.
    // The rejected key is repeated unchanged in both the date and the note.
    for (const std::string& key : keys) {
        writeDay(key, dayWith(record));
        auto answer = ask(key);
        EXPECT_EQ(answer, (json{{"date", key}, {"state", "starting"}, {"agent", "claude"}, {"entries", json::array()},
                                {"note", std::string(NetTrailAnswer::nothingNote) + key + "."}}))
            << key;
    }
    EXPECT_TRUE(NetTrailAnswer::isDayKey("2026-01-05"));
    // The counterpart to the loop: the same record is found under the well-formed key, so the
    // empty answers above come from the keys and not from the data.
    EXPECT_EQ(ask("2026-01-05")["connections"], 1);
    EXPECT_EQ(ask("2026-01-04")["note"], std::string(NetTrailAnswer::nothingNote) + "2026-01-04.");
}

}  // namespace
}  // namespace netTrailAnswerTest
