/*
 * Checks the order of sessions on the AI page, the equality rules of the wire records, and the
 * sample trace. Times are offsets from one fixed instant, which keeps order and equality
 * independent of the real clock. The equality cases change one field at a time on a copy, so a
 * difference can be traced to that field.
 */
#include "RemoteCore/Wire/RemoteAI.hpp"
#include "RemoteCore/Wire/RemoteMetrics.hpp"
#include "RemoteCore/Wire/RemoteStatus.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace recordOrderAndEqualityTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(1'767'225'600 + seconds); }

LiveProgressItem item(std::string id, LiveProgressState state, double since) {
    LiveProgressItem i;
    i.id = std::move(id);
    i.title = "t";
    i.state = state;
    i.since = at(since);
    i.kind = "claude";
    return i;
}

std::vector<std::string> ids(const std::vector<LiveProgressItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

TEST(LiveProgressOrder, WaitingFirstThenWorkingThenDoneNewestFirstWithin) {
    using S = LiveProgressState;
    RemoteAI page;
    // The digits in the ids are times of day: 32400 seconds is 09:00 and 34200 is 09:30.
    page.sessions = {item("working10", S::working, 36000), item("waiting09", S::waiting, 32400),
                     item("done11", S::done, 39600), item("waiting0930", S::waiting, 34200)};
    // State outranks time: done11 is the newest of the four and still comes last.
    EXPECT_EQ(ids(page.orderedSessions()), (std::vector<std::string>{"waiting0930", "waiting09", "working10", "done11"}));
    page.sessions = {item("first", S::working, 5), item("second", S::working, 5)};
    // Equal state and equal time keep the given order, so the sort must be stable.
    EXPECT_EQ(ids(page.orderedSessions()), (std::vector<std::string>{"first", "second"}));
    page.sessions = {};
    EXPECT_TRUE(page.orderedSessions().empty());
    // A state name in the wrong case fails the whole item instead of falling back to a default.
    EXPECT_FALSE(Json::fromJson<LiveProgressItem>(
        R"({"id":"a","title":"t","state":"Waiting","since":"2026-01-01T00:00:00Z","kind":"claude"})", Json::Form::wire));
}

TEST(RecordEquality, TextsUpToCanonicalFormNumbersByValueOptionalsByPresence) {
    RemoteTrace::Run composed{at(0), at(1), "busy", "caf\u00E9", std::nullopt, std::nullopt};
    RemoteTrace::Run decomposed = composed;
    // The same word spelled with a plain e and a combining accent takes six bytes instead of five,
    // so comparing bytes would call the two different.
    decomposed.reason = "cafe\u0301";
    EXPECT_EQ(composed, decomposed);
    decomposed.reasonHe = "x";
    EXPECT_NE(composed, decomposed);
    RemoteProcess p{1, "caf\u00E9", 1, 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
    RemoteProcess q = p;
    q.name = "cafe\u0301";
    EXPECT_EQ(p, q);
    RemoteMonitor m, n;
    m.cpuProcesses = {p};
    n.cpuProcesses = {q};
    EXPECT_EQ(m, n);  // nested rows by their own equality
    q.name = "cafe";
    EXPECT_NE(p, q);

    RemotePower power{"ups", "", 50, true, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    RemotePower zero = power;
    // Zero minutes left is a known value and must not equal an absent one.
    zero.minutesLeft = 0;
    EXPECT_NE(power, zero);

    RemoteMetrics::Point point;
    point.cpu = std::nan("");
    // NaN is unequal to itself, so a point holding one is not even equal to itself.
    EXPECT_FALSE(point == point);
    RemoteStatus s;
    s.date = at(0);
    RemoteStatus t = s;
    EXPECT_EQ(s, t);
    // One millisecond is enough to make two statuses differ.
    t.date = at(0.001);
    EXPECT_NE(s, t);
}

TEST(RemoteTraceSample, FixedRunsAroundNow) {
    const Date now = at(10'000);
    RemoteTrace hot = RemoteTrace::sample(now, "overloaded");
    ASSERT_EQ(hot.runs.size(), 3u);
    EXPECT_EQ(hot.runs[2].start, at(10'000 - 480));
    EXPECT_EQ(hot.runs[2].end, now);
    EXPECT_EQ(hot.runs[2].level, "overloaded");
    EXPECT_EQ(hot.runs[2].reasonRu, "процессор 84%");
    // Runs need not touch: the first ends 2820 seconds before now and the second starts 2220
    // before, which leaves a gap of ten minutes.
    EXPECT_EQ(hot.runs[0].end, at(10'000 - 2820));
    EXPECT_EQ(hot.runs[1].start, at(10'000 - 2220));
    EXPECT_EQ(hot.jobStarts, (std::vector<Date>{at(10'000 - 3300), at(10'000 - 540), at(10'000 - 180)}));

    RemoteTrace calm = RemoteTrace::sample(now, "ok");
    // The calm sample has one run more: its busy run ends two minutes before now, and an ok run
    // without a reason follows it.
    ASSERT_EQ(calm.runs.size(), 4u);
    EXPECT_EQ(calm.runs[2].level, "busy");
    EXPECT_EQ(calm.runs[2].end, at(10'000 - 120));
    EXPECT_EQ(calm.runs[3].level, "ok");
    EXPECT_FALSE(calm.runs[3].reason);
}

}  // namespace
}  // namespace recordOrderAndEqualityTest
