/*
 * Checks the bookkeeping that turns opened and closed flows into one day's record of sessions,
 * entries, totals and alerts. A flow enters through connection, which counts it, files it under
 * its session or as other traffic and may return an alert for a new owner; closed later adds its
 * bytes by flow number. The book also carries the known and expected owners, and rollIfNeeded
 * moves it to another date while open flows live on. Times are passed in by the tests, mostly as
 * offsets from noon, so no result depends on the real clock.
 */
#include "VantorCore/NetTrail/NetTrailBook.hpp"

#include "InBerlin.hpp"

#include <gtest/gtest.h>

namespace netTrailBookTest {

namespace {

// 2026-12-16 12:00 in Berlin.
const Date noon = Clock::fromSecondsSince1970(1797418800);
// The offset is given in seconds as a double and has to be cast to the clock's own duration type
// before it can be added. Negative values go back in time.
Date plus(Date d, double seconds) { return d + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); }

const NetAddress publicAddress = *NetAddress::parse("8.8.8.8");
const NetAddress privateAddress = *NetAddress::parse("192.168.1.9");
const NetOwner example{"EXAMPLE-NET", 64500, "US"};

// The default values give the key "claude-100-7", which the tests look up directly. Changing the
// pid or the fixed 7 here breaks those lookups.
NetTrailSession session(const char* agent = "claude", std::int32_t pid = 100) {
    return NetTrailSession{agent, pid, 7, "/work/p", std::nullopt, std::nullopt};
}

NetOwner ownerNumber(int i) { return {"OWNER-" + std::to_string(i), static_cast<std::uint32_t>(64600 + i), "DE"}; }

class NetTrailBookInBerlin : public InBerlin {
protected:
    // A book on 2026-12-16 whose learning period ended long before noon (or lasts a day from noon).
    static NetTrailBook book(bool learning = false, NetTrailBook::DayLoader loader = {}) {
        // Learning lasts one day from its start. Started two days before noon it is long over, so
        // a new owner alerts at once; started at noon it still covers noon + 60 seconds but no
        // longer noon + 86460.
        KnownOwners known = learning ? KnownOwners::started(noon) : KnownOwners::started(plus(noon, -2 * 86400.0));
        return NetTrailBook(NetTrailDay::opened("2026-12-16", noon), known, std::move(loader));
    }
};

// The name wins over the owner, and the owner over the address. Whether the address is public
// matters only when both are missing, so a private address with an owner still gets the owner's
// key.
TEST(NetTrailBookKeys, ByNameThenOwnerThenAddressKind) {
    struct Case {
        std::optional<std::string> name;
        std::optional<NetOwner> owner;
        NetAddress address;
        const char* key;
    } cases[] = {
        {"api.example.com", example, publicAddress, "n:api.example.com"},
        {std::nullopt, example, publicAddress, "o:EXAMPLE-NET"},
        {std::nullopt, example, privateAddress, "o:EXAMPLE-NET"},
        {std::nullopt, std::nullopt, publicAddress, "a:unknown"},
        {std::nullopt, std::nullopt, privateAddress, "a:private"},
    };
    for (const Case& c : cases) EXPECT_EQ(NetTrailBook::entryKey(c.name, c.owner, c.address), c.key) << c.key;
}

// Name and owner are passed in but must leave no trace: no alert, no session and no known owner.
// The connection is counted on opening, the 300 and 40 bytes on closing, and the close also sets
// the day's update time.
TEST_F(NetTrailBookInBerlin, FlowsOutsideSessionsCountOnlyAsOtherTraffic) {
    NetTrailBook b = book();
    EXPECT_FALSE(b.connection(1, std::nullopt, publicAddress, example, "x.example", plus(noon, 5)));
    b.closed(1, std::nullopt, 300, 40, false, plus(noon, 9));
    EXPECT_EQ(b.day().other, (NetTrailTotals{1, 300, 40}));
    EXPECT_TRUE(b.day().sessions.empty());
    EXPECT_TRUE(b.known().owners.empty());
    EXPECT_EQ(b.day().updated, plus(noon, 9));
}

TEST_F(NetTrailBookInBerlin, ANamedConnectionToANewOwnerRaisesAnAlertAndBooksItsBytes) {
    NetTrailBook b = book();
    std::optional<NetTrailAlert> alert = b.connection(1, session(), publicAddress, example, "api.example.com", noon);
    ASSERT_TRUE(alert);
    EXPECT_EQ(*alert, (NetTrailAlert{noon, "claude-100-7", "claude", "EXAMPLE-NET", 64500, "api.example.com"}));
    b.closed(1, session(), 1000, 20, false, plus(noon, 3));

    const NetTrailEntry& e = b.day().sessions.at("claude-100-7").entries.at("n:api.example.com");
    EXPECT_EQ(e.owner, "EXAMPLE-NET");
    EXPECT_EQ(e.asn, 64500u);
    EXPECT_EQ(e.newOwner, true);
    // Closing adds bytes and moves the last time from noon to noon + 3, but does not count as
    // another connection.
    EXPECT_EQ(e.connections, 1);
    EXPECT_EQ(std::make_pair(e.rx, e.tx), std::make_pair(std::uint64_t{1000}, std::uint64_t{20}));
    EXPECT_EQ(e.last, plus(noon, 3));
    // The known owner keeps the time of first contact and the agent that made it.
    EXPECT_EQ(b.known().owners.at("EXAMPLE-NET"), (KnownOwners::Owner{noon, "claude"}));
    EXPECT_EQ(b.day().alerts, std::vector<NetTrailAlert>{*alert});

    // A second session reaching the now known owner raises nothing.
    EXPECT_FALSE(b.connection(2, session("codex", 200), publicAddress, example, std::nullopt, plus(noon, 4)));
}

TEST_F(NetTrailBookInBerlin, AnOwnerAtAPrivateAddressIsNeitherKnownNorAlerted) {
    NetTrailBook b = book();
    EXPECT_FALSE(b.connection(1, session(), privateAddress, example, std::nullopt, noon));
    EXPECT_TRUE(b.known().owners.empty());
    const NetTrailEntry& e = b.day().sessions.at("claude-100-7").entries.at("o:EXAMPLE-NET");
    // The field stays unset rather than false: at a private address the question of a new owner is
    // not asked.
    EXPECT_EQ(e.newOwner, std::nullopt);
}

TEST_F(NetTrailBookInBerlin, AnEntryKeepsFiveAddressesAndCountsSightingsPastThem) {
    NetTrailBook b = book();
    // The entry is returned as a copy, so e keeps its state after the sixth address while the
    // later calls go on changing the book.
    auto reach = [&](int last) {
        b.connection(last, session(), *NetAddress::parse("10.0.0." + std::to_string(last)), std::nullopt, "h", noon);
        return b.day().sessions.at("claude-100-7").entries.at("n:h");
    };
    for (int i = 1; i <= 5; ++i) reach(i);
    NetTrailEntry e = reach(6);
    EXPECT_EQ(e.addresses, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"}));
    EXPECT_EQ(e.addressCount, 6);
    // Only the five kept addresses can be recognised again, so the count is of sightings and not
    // of distinct addresses. It goes 5, 6, 7 as .6 comes twice, then stays at 7 for .3, while
    // connections reach 5 + 2 + 2 = 9.
    EXPECT_EQ(reach(6).addressCount, 7);  // the sixth is outside the five kept
    EXPECT_EQ(reach(3).addressCount, 7);  // one of the five
    EXPECT_EQ(reach(3).connections, 9);
}

// Owners 0 to 9 use up the day's ten alerts. The eleventh is stored in a list of its own and not
// returned to the caller, yet everything else happens as usual: the owner becomes known and its
// entry is marked new.
TEST_F(NetTrailBookInBerlin, TheEleventhAlertOfADayGoesPastTheCapButTheOwnerIsKnown) {
    NetTrailBook b = book();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(b.connection(i, session(), publicAddress, ownerNumber(i), std::nullopt, noon));
    EXPECT_FALSE(b.connection(10, session(), publicAddress, ownerNumber(10), std::nullopt, noon));
    EXPECT_EQ(b.day().alerts.size(), 10u);
    ASSERT_EQ(b.day().alertsOverCap.size(), 1u);
    EXPECT_EQ(b.day().alertsOverCap[0].owner, "OWNER-10");
    EXPECT_TRUE(b.known().knows("OWNER-10"));
    EXPECT_EQ(b.day().sessions.at("claude-100-7").entries.at("o:OWNER-10").newOwner, true);
}

TEST_F(NetTrailBookInBerlin, OwnersReachedWhileLearningAreLearnedOnceAndNeverAlerted) {
    NetTrailBook b = book(true);
    EXPECT_FALSE(b.connection(1, session(), publicAddress, example, std::nullopt, plus(noon, 60)));
    EXPECT_FALSE(b.connection(2, session("codex", 5), publicAddress, example, std::nullopt, plus(noon, 120)));
    // Two sessions reached the owner during the period, but it is listed once, because it was
    // already known at the second contact.
    EXPECT_EQ(b.day().learned, std::vector<std::string>{"EXAMPLE-NET"});
    EXPECT_TRUE(b.known().knows("EXAMPLE-NET"));
    // The period ended 60 seconds before this, so the silence now comes from the owner being known
    // and not from learning.
    EXPECT_FALSE(b.connection(3, session(), publicAddress, example, std::nullopt, plus(noon, 86400 + 60)));
    // A new owner after the period alerts; restarting learning silences the next one again.
    EXPECT_TRUE(b.connection(4, session(), publicAddress, ownerNumber(1), std::nullopt, plus(noon, 86400 + 60)));
    b.restartLearning(plus(noon, 86400 + 100));
    // Learning was restarted at + 100 seconds and this comes at + 120, so the owner is within the
    // new period.
    EXPECT_FALSE(b.connection(5, session(), publicAddress, ownerNumber(2), std::nullopt, plus(noon, 86400 + 120)));
}

TEST_F(NetTrailBookInBerlin, ExpectedOwnersNeverAlertUntilNoLongerExpected) {
    NetTrailBook b = book();
    b.expect("EXAMPLE-NET", true);
    // Marking the same owner twice must leave a single item, otherwise removing it once might not
    // be enough.
    b.expect("EXAMPLE-NET", true);
    EXPECT_EQ(b.known().expected, std::vector<std::string>{"EXAMPLE-NET"});
    EXPECT_FALSE(b.connection(1, session(), publicAddress, example, std::nullopt, noon));
    // An expected owner is not recorded as known when reached. That is why the same owner still
    // counts as new, and alerts, once it is no longer expected.
    EXPECT_FALSE(b.known().owners.count("EXAMPLE-NET"));
    b.expect("EXAMPLE-NET", false);
    EXPECT_TRUE(b.known().expected.empty());
    EXPECT_TRUE(b.connection(2, session(), publicAddress, example, std::nullopt, noon));
}

TEST_F(NetTrailBookInBerlin, AFlowAcrossMidnightBooksItsBytesInTheNewDay) {
    NetTrailBook b = book();
    // Noon plus 43,170 seconds, so both flows open half a minute before the local midnight.
    const Date late = Clock::fromSecondsSince1970(1797461970);  // 23:59:30
    const Date early = plus(late, 90);                           // 00:01:00 next day
    b.connection(1, session(), publicAddress, example, std::nullopt, late);
    b.connection(2, session(), publicAddress, example, std::nullopt, late);
    // The finished day is returned to the caller, and the book already holds the new one when the
    // call comes back.
    std::optional<NetTrailDay> closed = b.rollIfNeeded(early);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->date, "2026-12-16");
    EXPECT_EQ(b.day().date, "2026-12-17");
    EXPECT_EQ(b.day().updated, early);

    // Closed under another session than it opened with: the bytes count as other traffic.
    b.closed(2, session("codex", 9), 70, 1, false, early);
    // The connection count is 0 because the flow was counted in the day it opened; only its bytes
    // belong here.
    EXPECT_EQ(b.day().other, (NetTrailTotals{0, 70, 1}));

    b.closed(1, session(), 500, 6, false, early);
    // The new day has no entry for this flow, so the close creates one from what the book kept
    // about it. The owner's name and the session's folder are restored, but the number is not, and
    // no connection is counted a second time.
    const NetTrailEntry& rebuilt = b.day().sessions.at("claude-100-7").entries.at("o:EXAMPLE-NET");
    EXPECT_EQ(rebuilt.owner, "EXAMPLE-NET");
    EXPECT_EQ(rebuilt.asn, std::nullopt);
    EXPECT_EQ(rebuilt.connections, 0);
    EXPECT_EQ(rebuilt.rx, 500u);
    EXPECT_EQ(b.day().sessions.at("claude-100-7").session.folder, "/work/p");
}

// The two calls treat an earlier time differently. A close at + 50 leaves the last time at + 100,
// while a connection at + 10 overwrites it, even though that is earlier.
TEST_F(NetTrailBookInBerlin, ACloseNeverMovesLastBackButAConnectionSetsIt) {
    NetTrailBook b = book();
    b.connection(1, session(), publicAddress, example, std::nullopt, plus(noon, 100));
    b.closed(1, session(), 1, 1, false, plus(noon, 50));
    // Looks the entry up anew on each call, so every check sees the book's current value.
    auto last = [&] { return b.day().sessions.at("claude-100-7").entries.at("o:EXAMPLE-NET").last; };
    EXPECT_EQ(last(), plus(noon, 100));
    b.connection(2, session(), publicAddress, example, std::nullopt, plus(noon, 10));
    EXPECT_EQ(last(), plus(noon, 10));
}

TEST_F(NetTrailBookInBerlin, ALaterConnectionFillsInTitleAndTranscriptButNotTheFolder) {
    NetTrailBook b = book();
    b.connection(1, session(), publicAddress, std::nullopt, std::nullopt, noon);
    // Title, transcript and folder are not part of the key, so this is the same stored session.
    // Empty fields are filled in later, but the folder, set at the first connection, stays as it
    // was.
    NetTrailSession richer = session();
    richer.title = "Fix the build";
    richer.transcript = "/t/1.jsonl";
    richer.folder = "/elsewhere";
    b.connection(2, richer, publicAddress, std::nullopt, std::nullopt, noon);
    const NetTrailSession& stored = b.day().sessions.at(richer.key()).session;
    EXPECT_EQ(stored.title, "Fix the build");
    EXPECT_EQ(stored.transcript, "/t/1.jsonl");
    EXPECT_EQ(stored.folder, "/work/p");
}

// None of the three flows was opened before. With the UDP flag and a session the close is only
// tallied, without an entry or its bytes; without a session it leaves no mark. The day's update
// time also stays at noon, although the closes come 5 seconds later.
TEST_F(NetTrailBookInBerlin, UdpFlowsWithoutAddressCountOnlyForASession) {
    NetTrailBook b = book();
    b.closed(9, session(), 50, 50, true, plus(noon, 5));
    b.closed(10, std::nullopt, 50, 50, true, plus(noon, 5));
    b.closed(11, session(), 50, 50, false, plus(noon, 5));  // never seen, not UDP: dropped
    ASSERT_EQ(b.day().sessions.size(), 1u);
    EXPECT_EQ(b.day().sessions.at("claude-100-7").udpNoAddress, 1);
    EXPECT_TRUE(b.day().sessions.at("claude-100-7").entries.empty());
    EXPECT_EQ(b.day().other, NetTrailTotals{});
    EXPECT_EQ(b.day().updated, noon);
}

TEST_F(NetTrailBookInBerlin, ARollBackwardsContinuesTheStoredDayOfThatDate) {
    NetTrailDay stored = NetTrailDay::opened("2026-12-15", plus(noon, -86400));
    stored.other.connections = 41;
    std::vector<std::string> asked;
    // The loader is called with the key of the date being entered and returns nothing when no day
    // is stored for it.
    NetTrailBook b = book(false, [&](const std::string& key) -> std::optional<NetTrailDay> {
        asked.push_back(key);
        if (key == "2026-12-15") return stored;
        return std::nullopt;
    });
    // Rolling works on any change of date, not just forwards, as when the clock is set back. The
    // stored count of 41 must be carried on to 42; starting an empty day would lose what was
    // already recorded.
    ASSERT_TRUE(b.rollIfNeeded(plus(noon, -86400 + 60)));
    EXPECT_EQ(b.day().date, "2026-12-15");
    EXPECT_EQ(b.day().other.connections, 41);
    b.connection(1, std::nullopt, publicAddress, std::nullopt, std::nullopt, plus(noon, -86400 + 60));
    EXPECT_EQ(b.day().other.connections, 42);

    // No stored day (and no loader at all): an empty day of the earlier date.
    NetTrailBook plain = book();
    ASSERT_TRUE(plain.rollIfNeeded(plus(noon, -3 * 86400)));
    EXPECT_EQ(plain.day(), NetTrailDay::opened("2026-12-13", plus(noon, -3 * 86400)));
    // The time is a minute later but on the same local date, so there is nothing to close.
    EXPECT_FALSE(plain.rollIfNeeded(plus(noon, -3 * 86400 + 60)));
}

TEST_F(NetTrailBookInBerlin, FlowsThatNeverCloseAreForgottenOldestFirstPastTheLimit) {
    NetTrailBook b = book();
    // The loop includes the limit itself, so it opens one flow too many, and flow 0 has to go.
    for (std::int64_t flow = 0; flow <= static_cast<std::int64_t>(NetTrailBook::openLimit); ++flow)
        b.connection(flow, std::nullopt, publicAddress, std::nullopt, std::nullopt, noon);
    EXPECT_EQ(b.openFlows(), NetTrailBook::openLimit);
    b.closed(0, std::nullopt, 1000, 0, false, noon);  // the oldest, forgotten: dropped
    b.closed(1, std::nullopt, 7, 0, false, noon);
    // Only flow 1 adds its 7 bytes. If flow 0 were still held, the total would be 1007.
    EXPECT_EQ(b.day().other.rx, 7u);
}

}  // namespace

}  // namespace netTrailBookTest
