/*
 * Checks the queue ticket and the job load as stored data: which JSON keys they write, what makes
 * reading fail, and the values derived from them. Most ticket tests start from one of two samples,
 * a minimal ticket with only its required values and a full one with every optional set. The load
 * tests build figures from a metrics reading or from a snapshot with a simulator ledger. Texts go
 * through the queue form of the JSON coder, where dates are numbers of seconds and a value that
 * cannot be read fails the whole object.
 */
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/JobLoad.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

namespace queueRecordsTicketTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// The order of the keys is lost in the set on purpose; the tests care about which keys appear, not
// where.
std::set<std::string> keysOf(const std::string& text) {
    std::set<std::string> keys;
    for (const auto& [k, v] : Json::Value::parse(text, Json::Form::queue).members()) keys.insert(k);
    return keys;
}

// Both core shares are set and all figures but the given cpu are fixed, so two loads made here
// differ only in that one value.
JobLoad load(std::int64_t cpu) {
    JobLoad l;
    l.cpu = cpu;
    l.performance = 71;
    l.efficiency = 12;
    l.level = "busy";
    l.pressure = "warning";
    l.swapMB = 3;
    l.simulators = 2;
    l.outsideSimulators = 1;
    return l;
}

// Every optional argument is nullopt, which makes this the smallest ticket that can be written and
// read back. The times end in .75 and .5, which a double holds exactly, so they survive the trip
// through text unchanged.
QueueTicket minimalTicket() {
    return QueueTicket("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", 4242, std::nullopt, "build", "", QueueTicket::State::waiting,
                       at(1765853641.75), std::nullopt, std::nullopt, false, false, at(1765853650.5), std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt);
}

// Every optional is filled, so a key forgotten in either writing or reading breaks the round trip.
// A new ticket field should be set here as well, or that test will not notice it. The values after
// the constructor are those it has no arguments for.
QueueTicket fullTicket() {
    QueueTicket t("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", 4242, 77, "test", "/home/me/work/app/",
                  QueueTicket::State::running, at(1765853641.75), at(1765853700.125), at(1765854000.0), true, true,
                  at(1765853710.5), true, 125, 3600, true, std::vector<std::string>{"simulator", "gpu"}, "mac-2",
                  "Studio", RemoteState::returning, 3, "guest-7");
    t.rank = 1765853600.5;
    t.preferRemote = true;
    t.remotePaused = "owner";
    t.waitReason = "cpu";
    t.waitCount = 2;
    t.waitReasons = std::vector<std::string>{"running", "cpu"};
    t.loadSeen = true;
    t.startLoad = load(40);
    t.peakLoad = load(95);
    return t;
}

TEST(QueueRecordsTicket, FullTicketRoundTripsWithAllThirtyOneKeys) {
    QueueTicket t = fullTicket();
    auto text = Json::toJson(t, Json::Form::queue);
    ASSERT_TRUE(text);
    // The comparison is exact in both directions: a renamed, dropped or added key fails, which
    // matters because tickets are read back from stored text.
    EXPECT_EQ(keysOf(*text),
              (std::set<std::string>{"id", "holder", "agent", "label", "folder", "state", "created", "started",
                                     "leaseUntil", "forced", "cancelled", "seen", "runsCommand", "silentSeconds",
                                     "limitSeconds", "rank", "remoteOK", "needs", "runner", "runnerName",
                                     "remoteState", "attempts", "guest", "preferRemote", "remotePaused",
                                     "waitReason", "waitCount", "waitReasons", "loadSeen", "startLoad",
                                     "peakLoad"}));
    // The text is searched as well as read back, since a date or state written in another form
    // could still round-trip if the reader had changed with the writer.
    EXPECT_NE(text->find(R"("created":1765853641.75)"), std::string::npos) << *text;
    EXPECT_NE(text->find(R"("state":"running")"), std::string::npos);
    EXPECT_NE(text->find(R"("remoteState":"returning")"), std::string::npos);
    auto back = Json::fromJson<QueueTicket>(*text, Json::Form::queue);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
}

TEST(QueueRecordsTicket, ConstructorLeavesTheLaterFieldsAbsentAndOnlyRequiredKeysAreWritten) {
    QueueTicket t = minimalTicket();
    // None of these has a constructor argument, so they must start out absent; later steps fill
    // them in when they have something to record.
    EXPECT_FALSE(t.rank || t.preferRemote || t.remotePaused || t.waitReason || t.waitCount || t.waitReasons ||
                 t.loadSeen || t.startLoad || t.peakLoad);
    auto text = Json::toJson(t, Json::Form::queue);
    ASSERT_TRUE(text);
    // Absent optionals are left out entirely. The empty folder is still written, because it is a
    // required key and not an optional one.
    EXPECT_EQ(keysOf(*text), (std::set<std::string>{"id", "holder", "label", "folder", "state", "created", "forced",
                                                    "cancelled", "seen"}));
    auto back = Json::fromJson<QueueTicket>(*text, Json::Form::queue);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
}

TEST(QueueRecordsTicket, DecodingFailsOnAnyMissingRequiredKeyOrForeignValue) {
    // Values are kept as raw JSON so that the object can be put together with any one key left
    // out. The keys must stay the same as the required ones, since each of them is expected to
    // break the ticket when it is gone.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"id", R"("X")"},    {"holder", "4242"},         {"label", R"("build")"},
        {"folder", R"("")"}, {"state", R"("waiting")"},  {"created", "1765853641.75"},
        {"forced", "false"}, {"cancelled", "false"},     {"seen", "1765853650.5"},
    };
    // Passing an empty name matches no key and so gives the complete object.
    auto objectWithout = [&](const std::string& left) {
        std::string text = "{";
        for (const auto& [k, v] : members) {
            if (k == left) continue;
            // A text longer than the opening brace already has a member, so a comma is due.
            // Testing the length and not the index keeps this right when the first member is the
            // one left out.
            if (text.size() > 1) text += ",";
            text += "\"" + k + "\":" + v;
        }
        return text + "}";
    };
    // The complete object has to be readable first; otherwise the failures below would prove
    // nothing about the missing key.
    ASSERT_TRUE(Json::fromJson<QueueTicket>(objectWithout(""), Json::Form::queue));
    for (const auto& [key, value] : members) {
        EXPECT_FALSE(Json::fromJson<QueueTicket>(objectWithout(key), Json::Form::queue)) << "without " << key;
    }

    const std::string good = objectWithout("");
    // Each row swaps one good member for a bad one. Unlike a record's result, an unknown state
    // fails the ticket. The number 4294967296 is 2 to the power 32 and does not fit the 32-bit
    // holder, so it must be refused and not cut down to 0. A 0 is not taken for false either.
    const struct {
        const char* from;
        const char* to;
    } spoiled[] = {
        {R"("state":"waiting")", R"("state":"paused")"},
        {R"("created":1765853641.75)", R"("created":"2025-12-16T02:54:01Z")"},
        {R"("holder":4242)", R"("holder":"4242")"},
        {R"("holder":4242)", R"("holder":4294967296)"},
        {R"("forced":false)", R"("forced":0)"},
    };
    for (const auto& s : spoiled) {
        std::string text = good;
        auto at = text.find(s.from);
        // Stops the test if the text to spoil is not found, as replacing at npos would throw.
        ASSERT_NE(at, std::string::npos) << s.from;
        text.replace(at, std::string(s.from).size(), s.to);
        EXPECT_FALSE(Json::fromJson<QueueTicket>(text, Json::Form::queue)) << s.to;
    }
    std::string withRemote = good;
    // Inserting at size - 1 puts the new member just before the closing brace.
    withRemote.insert(withRemote.size() - 1, R"(,"remoteState":"flying")");
    EXPECT_FALSE(Json::fromJson<QueueTicket>(withRemote, Json::Form::queue));
    std::string withPartialLoad = good;
    // The load is optional, but once its key is there it must be complete. This one lacks the
    // pressure and the counts, and that fails the ticket instead of dropping the load.
    withPartialLoad.insert(withPartialLoad.size() - 1, R"(,"startLoad":{"cpu":5,"level":"ok"})");
    EXPECT_FALSE(Json::fromJson<QueueTicket>(withPartialLoad, Json::Form::queue));
}

TEST(QueueRecordsTicket, UnknownKeysAreIgnoredAndANonFiniteRankIsNotWritten) {
    std::string text = *Json::toJson(minimalTicket(), Json::Form::queue);
    // Extra members of any shape are skipped, so a ticket written with additional keys can still
    // be read. They do not survive being written again.
    text.insert(text.size() - 1, R"(,"future":{"x":[1,2]},"note":"hi")");
    auto back = Json::fromJson<QueueTicket>(text, Json::Form::queue);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, minimalTicket());

    QueueTicket t = minimalTicket();
    // JSON has no number for infinity. The write gives no text at all, even for a list whose other
    // ticket is fine, so a caller must be ready for an empty result.
    t.rank = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(Json::toJson(std::vector<QueueTicket>{minimalTicket(), t}, Json::Form::queue));
}

TEST(QueueRecordsTicket, RawTextsOfTheEnumerations) {
    EXPECT_EQ(QueueTicket::stateFrom("waiting"), QueueTicket::State::waiting);
    EXPECT_EQ(QueueTicket::stateFrom("running"), QueueTicket::State::running);
    EXPECT_EQ(QueueTicket::stateFrom("Running"), std::nullopt);
    // These texts are what the JSON holds, so renaming one would make tickets already stored
    // unreadable. Both directions are checked for each state.
    const std::pair<RemoteState, const char*> remote[] = {{RemoteState::sending, "sending"},
                                                          {RemoteState::running, "running"},
                                                          {RemoteState::lost, "lost"},
                                                          {RemoteState::returning, "returning"}};
    for (const auto& [state, raw] : remote) {
        EXPECT_EQ(rawValue(state), raw);
        EXPECT_EQ(remoteStateFrom(raw), state);
    }
    EXPECT_EQ(remoteStateFrom(""), std::nullopt);
}

TEST(QueueRecordsTicket, DerivedValues) {
    const struct {
        const char* folder;
        const char* project;
    } projects[] = {
        {"", ""}, {"/home/me/app", "app"}, {"/home/me/app/", "app"}, {"/home/me/app//", "app"},
        {"app", "app"}, {"/", "/"},
    };
    for (const auto& p : projects) {
        QueueTicket t = minimalTicket();
        t.folder = p.folder;
        EXPECT_EQ(t.project(), p.project) << p.folder;
    }

    const struct {
        std::optional<std::vector<std::string>> needs;
        bool simulator;
    } needs[] = {
        {std::nullopt, false},
        {std::vector<std::string>{}, false},
        {std::vector<std::string>{"Simulator", "simulators"}, false},
        {std::vector<std::string>{"gpu", "simulator"}, true},
    };
    for (const auto& n : needs) {
        QueueTicket t = minimalTicket();
        t.needs = n.needs;
        EXPECT_EQ(t.needsSimulator(), n.simulator);
    }

    QueueTicket t = minimalTicket();
    // Without a rank the creation time decides the order. A rank replaces it completely and may be
    // negative, so a ticket can be placed ahead of all that have only their time.
    EXPECT_DOUBLE_EQ(t.order(), 1765853641.75);
    t.rank = -3.5;
    EXPECT_DOUBLE_EQ(t.order(), -3.5);

    // Whole minutes, cut towards zero and not rounded down: 179 seconds give 2, -59 give 0 and -61
    // give -1. An absent limit stays absent and does not become 0.
    const std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> minutes[] = {
        {std::nullopt, std::nullopt}, {0, 0}, {59, 0}, {60, 1}, {179, 2}, {-59, 0}, {-61, -1},
    };
    for (const auto& [seconds, expected] : minutes) {
        t.silentSeconds = seconds;
        EXPECT_EQ(t.silentMinutes(), expected);
    }
}

TEST(QueueRecordsJobLoad, AbsentCoreFiguresAreLeftOutAndRequiredOnesFailWhenMissing) {
    JobLoad l = load(50);
    // Only one of the two core shares is removed, which shows that each is left out on its own.
    l.performance.reset();
    auto text = Json::toJson(l, Json::Form::queue);
    ASSERT_TRUE(text);
    EXPECT_EQ(keysOf(*text), (std::set<std::string>{"cpu", "efficiency", "level", "pressure", "swapMB", "simulators",
                                                    "outsideSimulators"}));
    EXPECT_EQ(Json::fromJson<JobLoad>(*text, Json::Form::queue), l);
    // The outsideSimulators key is missing. It is required even though its usual value may be 0,
    // unlike the core shares.
    EXPECT_FALSE(Json::fromJson<JobLoad>(
        R"({"cpu":1,"level":"ok","pressure":"normal","swapMB":0,"simulators":0})", Json::Form::queue));
}

TEST(QueueRecordsJobLoad, MadeFromAReading) {
    SystemMetrics m;
    m.cpu.usage = 0.375;
    m.cpu.efficiencyCores = 2;
    // The efficiency cores come first in the list. With two of them, 0.1 and 0.2 average to 15
    // percent, and the remaining 0.905 and 0.5 make up the performance share.
    m.cpu.cores = std::vector<double>{0.1, 0.2, 0.905, 0.5};
    m.memory.pressure = "warning";
    // This is 1.5 times 1048576 bytes. The expected 1 shows that megabytes are cut down to whole
    // ones, while percentages are rounded.
    m.memory.swapUsedBytes = 1572864;
    JobLoad l = JobLoad::of(m, "overloaded", 4, 1);
    EXPECT_EQ(l.cpu, 38);  // 37.5 rounds away from zero
    EXPECT_EQ(l.performance, 70);  // (0.905 + 0.5) / 2 = 0.7025
    EXPECT_EQ(l.efficiency, 15);
    EXPECT_EQ(l.level, "overloaded");
    EXPECT_EQ(l.pressure, "warning");
    EXPECT_EQ(l.swapMB, 1);
    EXPECT_EQ(l.simulators, 4);
    EXPECT_EQ(l.outsideSimulators, 1);

    m.cpu.cores.reset();
    // A usage that is not a number becomes 0, because the cpu figure is required and must hold
    // something. Without a core list the two shares stay absent, as nothing is known about them.
    m.cpu.usage = std::numeric_limits<double>::quiet_NaN();
    // Leaving out the two counts is the same as passing 0 for both.
    l = JobLoad::of(m, "ok");
    EXPECT_EQ(l.cpu, 0);
    EXPECT_FALSE(l.performance);
    EXPECT_FALSE(l.efficiency);
    EXPECT_EQ(l.simulators, 0);
    EXPECT_EQ(l.outsideSimulators, 0);

    // Halves round away from zero on both sides: 0.005 gives 1 and -0.005 gives -1. Infinity and
    // 1e300 have no 64-bit whole number, so percent() returns nothing and the conversion is never
    // attempted with them.
    const std::pair<double, std::optional<std::int64_t>> shares[] = {
        {0.0, 0}, {0.005, 1}, {0.0049, 0}, {1.0, 100}, {-0.005, -1},
        {std::numeric_limits<double>::infinity(), std::nullopt}, {1e300, std::nullopt},
    };
    for (const auto& [share, percent] : shares) EXPECT_EQ(JobLoad::percent(share), percent) << share;
}

TEST(QueueRecordsJobLoad, MadeFromASnapshotAndTheSimulatorLedger) {
    VantorSnapshot snapshot;
    snapshot.metrics.cpu.usage = 0.5;
    snapshot.assessment.level = LoadLevel::busy;
    SimLedger ledger;
    // The two devices differ in name and in the flag near the end, which is true for B only and
    // marks a device that belongs to a job. That flag decides whether a device counts as outside
    // the queue.
    ledger.devices["A"] = SimLedger::Device("A", "iPhone", true, std::nullopt, Date{}, Date{}, false, 0);
    ledger.devices["B"] = SimLedger::Device("B", "iPad", true, std::nullopt, Date{}, Date{}, true, 0);
    JobLoad l = JobLoad::of(snapshot, ledger);
    EXPECT_EQ(l.cpu, 50);
    // The snapshot carries the level as an enumeration; the load stores its text.
    EXPECT_EQ(l.level, "busy");
    EXPECT_EQ(l.simulators, 2);
    EXPECT_EQ(l.outsideSimulators, 1);  // B runs in a job
    // Without a ledger both counts are 0, the same as for a ledger without devices.
    l = JobLoad::of(snapshot, std::nullopt);
    EXPECT_EQ(l.simulators, 0);
    EXPECT_EQ(l.outsideSimulators, 0);
}

}  // namespace

}  // namespace queueRecordsTicketTest
