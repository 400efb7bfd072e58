/*
 * Feeds made-up connection events to NetTrailFlows and checks what ends up in its book. For an
 * opened flow the handler asks the fixture's function which session the pid belongs to, takes the
 * owner from the address table and a name from the NameMatcher, and books the result; later events
 * of the flow are tied to it by their source number. Each handle() returns an Outcome, which may
 * carry an alert for a new owner or a day that has just ended. The last two tests check how
 * recorded JSON lines are turned into the same kind of event.
 */
#include "VantorCore/NetTrail/NetTrailFlows.hpp"

#include "VantorCore/NetTrail/NetTrailFiles.hpp"
#include "VantorCore/NetTrail/NetTrailRecording.hpp"

#include "InBerlin.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace netTrailFlowsTest {

namespace {

// 2026-12-16 12:00 in Berlin.
constexpr double noonSeconds = 1797418800;
// Event times are seconds from here, so plus(3600) is 13:00 on the same day and plus(13 * 3600) is
// 01:00 on the next.
const Date noon = Clock::fromSecondsSince1970(noonSeconds);
Date plus(double seconds) { return Clock::fromSecondsSince1970(noonSeconds + seconds); }

// An owner table with 8.8.8.0/24 as AS 64500 "EXAMPLE-NET".
AsnTable exampleTable() {
    std::string raw = AsnTable::raw("2026-12-01", {"EXAMPLE-NET"}, {{64500, 0, "US"}}, {{"8.8.8.0", "8.8.8.255", 0}}, {});
    return *AsnTable::parse(std::nullopt, raw);
}

// The same pid gives an equal session, so a test can build it again to find the key under which
// the flow was booked.
NetTrailSession agent(std::int32_t pid) { return NetTrailSession{"claude", pid, 7, "/work/p", std::nullopt, std::nullopt}; }

// An opened, addressed or closed event with the same source speaks of the same flow. The effective
// pid is left unset; the test that needs one sets it.
NetTrailFlowEvent event(NetTrailFlowEvent::Kind kind, std::int64_t source, std::int32_t pid, double at,
                        std::optional<std::string> address = "8.8.8.8") {
    NetTrailFlowEvent e;
    e.kind = kind;
    e.source = source;
    e.pid = pid;
    e.at = plus(at);
    // Passing no address gives an event without one, and hadAddress then stays false as well.
    if (address) e.address = NetAddress::parse(*address);
    e.hadAddress = e.address.has_value();
    e.proto = NetTrailFlowEvent::tcp;
    return e;
}

// The handler over a book whose learning ended long ago, with a dictionary naming the hash
// "h1" "api.example.com"; sessions from `sessions` by the asked pid, every question kept.
class Flows : public InBerlin {
protected:
    // Call this before adding queries: it replaces matcher_, and the handler works with that
    // object, so queries added to matcher_ afterwards are seen by it.
    NetTrailFlows flows(NetTrailFlows::Rules rules = {}) {
        NameDictionary names;
        names.names["h1"] = "api.example.com";
        matcher_ = std::make_unique<NameMatcher>(names);
        return NetTrailFlows(
            [](Date first) {
                // The book is opened for the local day of the first event. Learning of owners
                // began three days before noon and is over, so the first flow to an unknown owner
                // raises an alert at once.
                return NetTrailBook(NetTrailDay::opened(NetTrailFiles::dayString(first), first),
                                    KnownOwners::started(plus(-3 * 86400.0), 0));
            },
            exampleTable(), *matcher_,
            [this](const NetTrailFlowEvent& e, bool count) -> std::optional<NetTrailSession> {
                // Keeps the pid and the counting flag of every question, so tests can check how
                // often and in what way the handler asked.
                asked_.push_back({e.effectivePid(), count});
                auto found = sessions_.find(e.effectivePid());
                return found == sessions_.end() ? std::nullopt : std::optional(found->second);
            },
            rules);
    }

    std::unique_ptr<NameMatcher> matcher_;
    std::map<std::int32_t, NetTrailSession> sessions_;
    std::vector<std::pair<std::int32_t, bool>> asked_;
};

TEST_F(Flows, AnAgentsFlowIsBookedUnderItsSessionWithOwnerNameAndBytesAndAlertsOnce) {
    sessions_[100] = agent(100);
    NetTrailFlows f = flows();
    // The query comes from the pid of the flow, one second before it opens, so the flow can be
    // given the name behind "h1".
    matcher_->add({plus(-1), 100, "h1"});
    NetTrailFlows::Outcome opened = f.handle(event(NetTrailFlowEvent::Kind::opened, 1, 100, 0));
    ASSERT_TRUE(opened.alert);
    EXPECT_EQ(opened.alert->owner, "EXAMPLE-NET");
    EXPECT_EQ(opened.alert->name, "api.example.com");
    NetTrailFlowEvent gone = event(NetTrailFlowEvent::Kind::closed, 1, 100, 5);
    gone.rx = 900;
    gone.tx = 5000;
    EXPECT_FALSE(f.handle(gone).alert);
    EXPECT_FALSE(f.handle(event(NetTrailFlowEvent::Kind::opened, 2, 100, 6)).alert) << "the owner is known now";

    const NetTrailSessionDay& day = f.book()->day().sessions.at(agent(100).key());
    // A flow with a name is filed under "n:" and the name, not under its address.
    const NetTrailEntry& entry = day.entries.at("n:api.example.com");
    EXPECT_EQ(entry.owner, "EXAMPLE-NET");
    EXPECT_EQ(entry.tx, 5000u);
    // Two flows were opened; the close adds bytes but no connection.
    EXPECT_EQ(f.connections(), 2);
    // Two questions for three events: the close of flow 1 uses the session found when it was
    // opened.
    EXPECT_EQ(asked_, (std::vector<std::pair<std::int32_t, bool>>{{100, true}, {100, true}}));
}

TEST_F(Flows, AFlowMadeForAnAgentIsAttributedByTheAgentButNamedByItsHolder) {
    sessions_[100] = agent(100);
    NetTrailFlows f = flows();
    matcher_->add({plus(-1), 200, "h1"});  // the holder's query, not the agent's
    NetTrailFlowEvent e = event(NetTrailFlowEvent::Kind::opened, 1, 200, 0);
    // Pid 200 holds the connection and 100 is the agent it was made for. Only 100 has a session
    // and only 200 made the query, so the alert below needs both pids used in the right place.
    e.epid = 100;
    NetTrailFlows::Outcome outcome = f.handle(e);
    ASSERT_TRUE(outcome.alert);
    EXPECT_EQ(outcome.alert->session, agent(100).key());
    EXPECT_EQ(outcome.alert->name, "api.example.com");
}

TEST_F(Flows, FlowsOutsideSessionsGetNoNameAndAnAddressForAnUnknownFlowIsNotBooked) {
    // sessions_ is empty here, so pid 300 belongs to no agent and its flow is counted under other.
    NetTrailFlows f = flows();
    matcher_->add({plus(-1), 300, "h1"});
    f.handle(event(NetTrailFlowEvent::Kind::opened, 1, 300, 0));
    EXPECT_EQ(matcher_->asked(), 0) << "no name is looked up outside a session";
    EXPECT_EQ(f.book()->day().other.connections, 1);
    // No flow with source 77 was opened, so its address has nothing to belong to and both counts
    // stay at 1.
    f.handle(event(NetTrailFlowEvent::Kind::addressed, 77, 300, 1));
    EXPECT_EQ(f.connections(), 1);
    EXPECT_EQ(f.book()->day().other.connections, 1);
}

TEST_F(Flows, NamesCountOnlyFromTheirStartTime) {
    sessions_[100] = agent(100);
    // The second rule is the time from which names are looked up. The flow at 60 s is before 120 s
    // and asks for none; the one at 121 s does.
    NetTrailFlows f = flows({false, plus(120)});
    f.handle(event(NetTrailFlowEvent::Kind::opened, 1, 100, 60));
    EXPECT_EQ(matcher_->asked(), 0);
    f.handle(event(NetTrailFlowEvent::Kind::opened, 2, 100, 121));
    EXPECT_EQ(matcher_->asked(), 1);
}

TEST_F(Flows, AUdpFlowThatNeverHadAnAddressIsAttributedAtItsCloseOnlyWhenTheRulesSaySo) {
    sessions_[100] = agent(100);
    for (bool atClose : {true, false}) {
        // The fixture lives through both turns of the loop, so the questions of the first must be
        // cleared before the second.
        asked_.clear();
        NetTrailFlows f = flows({atClose, Clock::distantPast()});
        // No opening event came for source 9, so its close is the first that the handler hears of
        // this flow.
        NetTrailFlowEvent gone = event(NetTrailFlowEvent::Kind::closed, 9, 100, 3, std::nullopt);
        gone.proto = NetTrailFlowEvent::udp;
        f.handle(gone);
        const NetTrailDay& day = f.book()->day();
        if (atClose) {
            EXPECT_EQ(asked_, (std::vector<std::pair<std::int32_t, bool>>{{100, false}})) << "asked without counting";
            EXPECT_EQ(day.sessions.at(agent(100).key()).udpNoAddress, 1);
        } else {
            EXPECT_TRUE(asked_.empty());
            EXPECT_TRUE(day.sessions.empty());
        }
    }
}

TEST_F(Flows, TheFirstEventOfANewDayHandsBackTheFinishedOne) {
    sessions_[100] = agent(100);
    NetTrailFlows f = flows();
    f.handle(event(NetTrailFlowEvent::Kind::opened, 1, 100, 0));
    // 13:00 is still the same day, so nothing is finished. Events of kind other pass through the
    // same check of the day.
    EXPECT_FALSE(f.handle(event(NetTrailFlowEvent::Kind::other, 0, 0, 3600)).finished);
    // 13 hours after noon is 01:00 on 2026-12-17. The close arriving then ends the old day and is
    // itself booked in the new one.
    NetTrailFlows::Outcome next = f.handle(event(NetTrailFlowEvent::Kind::closed, 1, 100, 13 * 3600.0));
    ASSERT_TRUE(next.finished);
    EXPECT_EQ(next.finished->date, "2026-12-16");
    EXPECT_EQ(f.book()->day().date, "2026-12-17");
    // The flow opened before midnight is still known after the change of day, or its close could
    // not be tied to the session.
    EXPECT_TRUE(f.book()->day().sessions.count(agent(100).key())) << "the bytes of the flow go to the new day";
}

TEST(NetTrailRecordingLines, ReadAsTheirEvents) {
    using Kind = NetTrailFlowEvent::Kind;
    // A missing or mistyped id, or an unknown ev, still gives an event, of kind other. A time that
    // is not a usable number, an ev that is not text, broken UTF-8 or anything but an object gives
    // none. An all-zero address counts as no address, but its port is kept: "[::]:53" gives port
    // 53.
    struct Case {
        const char* line;
        std::optional<Kind> kind;  // none: the line is skipped
        bool address = false;
        std::uint16_t port = 0;
    } cases[] = {
        {R"({"ev":"new","t":1,"id":5,"processID":9,"remoteAddress":"8.8.8.8:443"})", Kind::opened, true, 443},
        {R"(  {"ev":"addr","t":1.5,"id":5,"remoteAddress":"[2001:db8::1]:80"}  )", Kind::addressed, true, 80},
        {R"({"ev":"gone","t":2,"id":5,"remoteAddress":"0.0.0.0:0","provider":"UDP"})", Kind::closed, false, 0},
        {R"({"ev":"gone","t":2,"id":5,"remoteAddress":"[::]:53"})", Kind::closed, false, 53},
        {R"({"ev":"new","t":2})", Kind::other},
        {R"({"ev":"new","t":2,"id":"5"})", Kind::other},
        {R"({"ev":"hello","t":2,"id":5})", Kind::other},
        {R"({"ev":"new","t":"2","id":5})", std::nullopt},
        {R"({"ev":5,"t":2,"id":5})", std::nullopt},
        {R"({"ev":"new","t":1e300,"id":5})", std::nullopt},
        {R"(["ev","new"])", std::nullopt},
        {"{\"ev\":\"new\",\"t\":1,\"id\":5,\"ai\":\"\xff\"}", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<NetTrailFlowEvent> e = NetTrailRecording::parse(c.line);
        ASSERT_EQ(e.has_value(), c.kind.has_value()) << c.line;
        // A skipped line has no event to look into, so the checks below would read an empty
        // optional.
        if (!e) continue;
        EXPECT_EQ(e->kind, *c.kind) << c.line;
        EXPECT_EQ(e->address.has_value(), c.address) << c.line;
        EXPECT_EQ(e->port, c.port) << c.line;
    }
}

TEST(NetTrailRecordingLines, AnAiObjectNamesTheSessionOnlyWithItsPid) {
    std::optional<NetTrailFlowEvent> named =
        NetTrailRecording::parse(R"({"ev":"new","t":1,"id":5,"ai":{"pid":42,"cwd":"/w"}})");
    ASSERT_TRUE(named && named->sessionRecorded);
    // The pid and the folder (from cwd) come from the line. The agent name is missing there and
    // becomes "?", and the third field falls back to 0.
    EXPECT_EQ(*named->session, (NetTrailSession{"?", 42, 0, "/w", std::nullopt, std::nullopt}));
    std::optional<NetTrailFlowEvent> unnamed = NetTrailRecording::parse(R"({"ev":"new","t":1,"id":5,"ai":{"name":"x"}})");
    // Without a pid the ai object is ignored, but the line still counts as an event.
    ASSERT_TRUE(unnamed);
    EXPECT_FALSE(unnamed->sessionRecorded);
}

}  // namespace

}  // namespace netTrailFlowsTest
