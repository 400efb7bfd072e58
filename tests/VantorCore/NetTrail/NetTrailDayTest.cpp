/*
 * Builds days, sessions and entries in memory and checks how they are stored, named and sorted. A
 * NetTrailDay holds session days under their session's key, and each of those holds entries under
 * a name or address key; the first test sends such a day through the JSON store form and back. The
 * others check the text made from a session and the order in which entries and sessions are
 * listed.
 */
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/NetTrail/NetTrailDay.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <unordered_set>

namespace netTrailDayTest {

namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// Sets the received bytes and the connections, the two figures the sorting test needs. The opening
// time is the same for all entries, so it cannot decide an order.
NetTrailEntry entry(std::optional<std::string> name, std::uint64_t bytes, std::int64_t connections) {
    NetTrailEntry e = NetTrailEntry::opened(std::move(name), std::nullopt, std::nullopt, at(1'700'000'000));
    e.rx = bytes;
    e.connections = connections;
    return e;
}

TEST(NetTrailDay, ADayRoundTripsAndLeavesAbsentKeysOut) {
    NetTrailSession session{"claude", 42, 123456, "/home/u/app", std::nullopt, std::nullopt};
    NetTrailDay day = NetTrailDay::opened("2026-12-17", at(1'765'929'600));
    NetTrailSessionDay sessionDay = NetTrailSessionDay::of(session);
    // Entry keys carry a prefix for what they hold: "n:" before a name and "a:" before an address,
    // as two lines below.
    sessionDay.entries["n:example.org"] = entry("example.org", 10, 1);
    NetTrailEntry bare = NetTrailEntry::opened(std::nullopt, std::nullopt, std::nullopt, at(1'765'929'601));
    sessionDay.entries["a:8.8.8.8"] = bare;
    day.sessions[session.key()] = sessionDay;
    day.alerts.push_back({at(1'765'929'602), session.key(), "claude", "EXAMPLE-NET", 64500, std::nullopt});
    day.learned = {"OTHER"};

    std::string text = *Json::toJson(day, Json::Form::store);
    EXPECT_EQ(Json::fromJson<NetTrailDay>(text, Json::Form::store), day);
    std::string bareText = *Json::toJson(bare, Json::Form::store);
    // An absent optional leaves its key out altogether instead of writing null.
    for (const char* key : {"\"name\"", "\"owner\"", "\"asn\"", "\"newOwner\""})
        EXPECT_EQ(bareText.find(key), std::string::npos) << key;
    EXPECT_NE(text.find(R"("updated":"2025-12-17T00:00:00Z")"), std::string::npos) << text;

    // Every list is required: a day without "alertsOverCap" or "learned" does not read.
    for (const char* key : {"\"alertsOverCap\":[],", "\"learned\":[\"OTHER\"],"}) {
        std::string without = text;
        std::size_t at = without.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // Each text includes its trailing comma, so what remains is still valid JSON and the
        // failure can come only from the missing list.
        without.erase(at, std::strlen(key));
        EXPECT_FALSE(Json::fromJson<NetTrailDay>(without, Json::Form::store)) << key;
    }
}

TEST(NetTrailSession, KeyProjectAndAgentName) {
    NetTrailSession s{"codex", 7, 0, std::nullopt, std::nullopt, std::nullopt};
    // The key is the agent, the pid and the third field joined by dashes.
    EXPECT_EQ(s.key(), "codex-7-0");
    EXPECT_EQ(s.project(), std::nullopt);
    // The project is the last part of the folder. A slash at the end does not count, and the root
    // or an empty folder has no last part, so it gives none.
    struct Case {
        const char* folder;
        std::optional<std::string> project;
    } folders[] = {{"/home/u/app", "app"}, {"/home/u/app/", "app"}, {"/", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : folders) {
        s.folder = c.folder;
        EXPECT_EQ(s.project(), c.project) << c.folder;
    }
    // Some agents have a fixed display name; others get a capital first letter. That works for
    // letters outside ASCII too ("éclair" becomes "Éclair"), and an empty name stays empty.
    struct Name {
        const char* agent;
        const char* shown;
    } names[] = {{"claude", "Claude"},   {"agy", "Antigravity"}, {"kiro-cli", "Kiro"}, {"cursor-agent", "Cursor"},
                 {"aider", "Aider"},     {"", ""},               {"Claude", "Claude"}, {"éclair", "Éclair"}};
    for (const auto& n : names) EXPECT_EQ(NetTrailSession::agentName(n.agent), n.shown) << n.agent;

    // Differs from s in the title alone. The set keeps both but takes the second s as a duplicate,
    // so equality must include the title.
    NetTrailSession other = s;
    other.title = "t";
    std::unordered_set<NetTrailSession> set{s, other, s};
    EXPECT_EQ(set.size(), 2u);
}

// More bytes come first, then more connections. Three entries have 5 bytes: the nameless one,
// labelled "?", leads with 2 connections, and beta (key "2") goes before alpha (key "1"). The
// entry "small" is last with 1 byte, although it has the most connections.
TEST(NetTrailDay, SortsLargestFirst) {
    NetTrailSessionDay d = NetTrailSessionDay::of({});
    d.entries["1"] = entry("alpha", 5, 1);
    d.entries["2"] = entry("beta", 5, 1);
    d.entries["3"] = entry(std::nullopt, 5, 2);
    d.entries["4"] = entry("small", 1, 9);
    std::vector<std::string> labels;
    for (const auto& e : d.sorted()) labels.push_back(e.label());
    EXPECT_EQ(labels, (std::vector<std::string>{"?", "beta", "alpha", "small"}));
    // Connections are 1 + 1 + 2 + 9 = 13 and bytes are 5 + 5 + 5 + 1 = 16.
    EXPECT_EQ(d.connections(), 13);
    EXPECT_EQ(d.bytes(), 16u);

    NetTrailDay day = NetTrailDay::opened("2026-12-17", at(0));
    NetTrailSessionDay big = NetTrailSessionDay::of({"codex", 1, 1, {}, {}, {}});
    big.entries["x"] = entry("x", 100, 1);
    day.sessions["small"] = d;
    day.sessions["big"] = big;
    std::vector<NetTrailSessionDay> sorted = day.sortedSessions();
    ASSERT_EQ(sorted.size(), 2u);
    // Sessions are ordered by their total bytes, 100 against 16.
    EXPECT_EQ(sorted[0].session.agent, "codex");
}

}  // namespace

}  // namespace netTrailDayTest
