// The queue page a paired device reads: each ticket's fields and its remote word, the
// ended jobs cut to thirty, the simulators from a fresh ledger that lists some, whether
// the simulator service is down, and the scripts' progress lines.

#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "VantorCore/Companion/NotchActivities.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "tavvan/RemoteAnswers.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace remoteQueuePageTest {
namespace {

Date ago(Date now, double seconds) { return Clock::fromSecondsSince1970(Clock::secondsSince1970(now) - seconds); }

QueueTicket ticket(QueueTicket::State state) {
    QueueTicket t;
    t.id = "T1";
    t.label = "build";
    t.folder = "/work/project/";
    t.state = state;
    t.created = Clock::fromSecondsSince1970(1'000);
    return t;
}

SimHealth health(SimHealth::State state, Date checked, std::optional<Date> since) {
    SimHealth h;
    h.state = state;
    h.checked = checked;
    h.since = since;
    return h;
}

std::string wire(const RemoteQueueJob& job) { return Json::toJson(job, Json::Form::wire).value_or(""); }

TEST(RemoteQueuePage, EachTicketShowsItsFieldsAndItsRemoteWord) {
    const Date now = Clock::now();
    struct Case {
        std::optional<RemoteState> remote;
        std::optional<std::string> paused;
        std::optional<std::string> word;
    };
    for (const Case& c : {Case{RemoteState::lost, "heat", "lost"}, Case{RemoteState::sending, "heat", "cooling"},
                          Case{RemoteState::running, "battery", "paused"}, Case{std::nullopt, "heat", "cooling"},
                          Case{RemoteState::sending, std::nullopt, "sending"},
                          Case{RemoteState::running, std::nullopt, "running"},
                          Case{RemoteState::returning, std::nullopt, "returning"},
                          Case{std::nullopt, std::nullopt, std::nullopt}}) {
        QueueTicket t = ticket(QueueTicket::State::running);
        t.remoteState = c.remote;
        t.remotePaused = c.paused;
        EXPECT_EQ(RemoteServices::queueJob(t, std::nullopt, now).remoteState, c.word)
            << (c.remote ? rawValue(*c.remote) : "none") << " " << c.paused.value_or("none");
    }

    QueueTicket running = ticket(QueueTicket::State::running);
    running.started = Clock::fromSecondsSince1970(2'000);
    running.silentSeconds = 179;
    running.waitReason = "load";
    running.runnerName = "Studio";
    const RemoteQueueJob shown = RemoteServices::queueJob(running, std::nullopt, now);
    EXPECT_EQ(shown.project, "project");
    EXPECT_TRUE(shown.running);
    EXPECT_EQ(shown.since, *running.started);
    EXPECT_EQ(shown.silentMinutes, 2);
    EXPECT_FALSE(shown.waitReason);
    EXPECT_EQ(shown.runnerName, "Studio");

    // A waiting simulator job waits for the simulators only while the service is believed down.
    QueueTicket waiting = ticket(QueueTicket::State::waiting);
    waiting.needs = std::vector<std::string>{"simulator"};
    waiting.waitReason = "load";
    waiting.waitCount = 3;
    const SimHealth down = health(SimHealth::State::notResponding, now, now);
    RemoteQueueJob job = RemoteServices::queueJob(waiting, down, now);
    EXPECT_EQ(job.since, waiting.created);
    EXPECT_EQ(job.waitReason, "load");
    EXPECT_EQ(job.waitCount, 3);
    EXPECT_EQ(job.waitsForSimulators, true);
    EXPECT_FALSE(job.silentMinutes);
    for (const std::optional<SimHealth>& h : {std::optional<SimHealth>(), std::optional(health(SimHealth::State::ok, now, {})),
                                              std::optional(health(SimHealth::State::notResponding, ago(now, 700), now))}) {
        job = RemoteServices::queueJob(waiting, h, now);
        EXPECT_EQ(wire(job).find("waitsForSimulators"), std::string::npos) << wire(job);
    }
    waiting.needs.reset();
    EXPECT_EQ(wire(RemoteServices::queueJob(waiting, down, now)).find("waitsForSimulators"), std::string::npos);
}

std::optional<RemoteQueue> askQueue() {
    Term::TermMessage m;
    m.op = std::string(RemoteOp::queue);
    const std::optional<Term::TermMessage> reply = RemoteServices::answer(m, {"cGhvbmU", "Phone", false});
    if (!reply) return std::nullopt;
    EXPECT_EQ(reply->op, RemoteOp::queue);
    return RemotePayload::payload<RemoteQueue>(*reply);
}

void writeLedger(Date updated) {
    SimLedger::change([&](SimLedger& ledger) {
        ledger.devices.clear();
        ledger.devices["B-2"] = SimLedger::Device("B-2", "iPhone 15", true, 41, updated, updated, false, 3u << 20);
        ledger.devices["A-9"] = SimLedger::Device("A-9", "iPad", false, std::nullopt, updated, updated, true, 5u << 20);
        ledger.devices["A-1"] = SimLedger::Device("A-1", "iPhone 15", false, std::nullopt, updated, updated, false,
                                                  (2u << 20) + 1000);
        ledger.updated = updated;
    });
}

TEST(RemoteQueuePage, ThePageCarriesThirtyEndedJobsTheFreshSimulatorsAndTheScripts) {
    const Date now = Clock::now();
    // An empty data directory: nothing ended, no simulators, no outage, no scripts.
    std::optional<RemoteQueue> page = askQueue();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->jobs.empty());
    EXPECT_TRUE(page->ended.empty());
    EXPECT_FALSE(page->simulators);
    EXPECT_FALSE(page->simulatorsDownSince);
    EXPECT_FALSE(page->scripts);

    std::vector<QueueRecord> records;
    for (int i = 0; i < 45; ++i) {
        QueueRecord r;
        r.id = "R" + std::to_string(i);
        r.label = "job";
        r.folder = "/w/app";
        r.created = ago(now, 3600 - i * 10);
        r.ended = ago(now, 3000 - i * 10);
        r.result = i == 44 ? QueueRecord::Result::simulatorDown : QueueRecord::Result::done;
        records.push_back(r);
    }
    JobQueue::appendHistory(records, now);
    writeLedger(ago(now, 59));
    SimHealth::State down = SimHealth::State::notResponding;
    health(down, ago(now, 30), ago(now, 300)).save();
    ASSERT_TRUE(std::holds_alternative<NotchActivity>(
        NotchActivities::start("first", "Export", "frames", 40, std::nullopt, ago(now, 20), NotchActivities::url())));
    ASSERT_TRUE(std::holds_alternative<NotchActivity>(
        NotchActivities::start("second", "Backup", std::nullopt, std::nullopt, std::nullopt, ago(now, 10), NotchActivities::url())));
    ASSERT_TRUE(std::holds_alternative<NotchActivity>(
        NotchActivities::end("first", true, std::nullopt, ago(now, 5), NotchActivities::url())));

    page = askQueue();
    ASSERT_TRUE(page);
    const std::vector<QueueRecord> history = JobQueue::history(now);
    ASSERT_EQ(history.size(), 45u);
    ASSERT_EQ(page->ended.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(page->ended[i].id, history[i].id) << i;
    EXPECT_EQ(page->ended[0].id, "R44");
    EXPECT_EQ(page->ended[0].result, "simulatorDown");
    EXPECT_EQ(page->ended[0].project, "app");

    ASSERT_TRUE(page->simulators);
    const std::vector<RemoteSimulator> expected = {{"A-9", "iPad", false, true, 5},
                                                   {"A-1", "iPhone 15", false, false, 2},
                                                   {"B-2", "iPhone 15", true, false, 3}};
    EXPECT_EQ(*page->simulators, expected);
    ASSERT_TRUE(page->simulatorsDownSince);
    EXPECT_NEAR(Clock::secondsSince1970(*page->simulatorsDownSince), Clock::secondsSince1970(ago(now, 300)), 1.0);

    ASSERT_TRUE(page->scripts);
    ASSERT_EQ(page->scripts->size(), 2u);
    EXPECT_EQ(page->scripts->at(0).id, "second");
    EXPECT_EQ(page->scripts->at(0).state, "running");
    EXPECT_FALSE(page->scripts->at(0).percent);
    EXPECT_EQ(page->scripts->at(1).id, "first");
    EXPECT_EQ(page->scripts->at(1).title, "Export");
    EXPECT_EQ(page->scripts->at(1).detail, "frames");
    EXPECT_EQ(page->scripts->at(1).percent, 40);
    EXPECT_EQ(page->scripts->at(1).state, "failed");

    // A ledger 60 s old lists nothing; an outage without its start counts from now; one
    // checked 700 s ago is no longer believed.
    writeLedger(ago(now, 60));
    health(down, Clock::now(), std::nullopt).save();
    page = askQueue();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->simulators);
    ASSERT_TRUE(page->simulatorsDownSince);
    EXPECT_LT(std::abs(Clock::secondsBetween(now, *page->simulatorsDownSince)), 60);
    // A fresh ledger that lists no device leaves the key out too, rather than sending [].
    SimLedger::change([&](SimLedger& ledger) {
        ledger.devices.clear();
        ledger.updated = ago(now, 5);
    });
    page = askQueue();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->simulators) << page->simulators->size() << " simulators";
    health(down, ago(now, 700), ago(now, 800)).save();
    page = askQueue();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->simulatorsDownSince);
}

}  // namespace
}  // namespace remoteQueuePageTest
