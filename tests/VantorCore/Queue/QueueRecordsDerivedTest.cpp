/*
 * Checks the small value types around the job queue against tables of expected results: wait
 * reasons and their English texts, runner offers, capacity and the moves within the queue. Most
 * tests walk an array of cases and compare one pure function's result per row, so a new rule
 * usually means a new row. The offer() helper builds the one runner offer that the freshness and
 * JSON tests vary. No test here stores a ticket or reads the real clock, so they can run in any
 * order.
 */
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/RunnerOffer.hpp"
#include "VantorCore/Queue/WaitReason.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace queueRecordsDerivedTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

TEST(QueueRecordsWaitReason, EnglishTexts) {
    // The count picks the wording: only exactly 1 takes the singular, a missing count reads as 0,
    // and -1 is printed as it is in the plural. Reasons without a number in their text ignore the
    // count, as settling with 5 shows. An unknown, empty or differently capitalised reason falls
    // back to the text for load, so a reason this build does not know still reads sensibly.
    const struct {
        std::string_view reason;
        std::optional<std::int64_t> count;
        const char* text;
    } cases[] = {
        {WaitReason::running, 1, "1 job running"},
        {WaitReason::running, 3, "3 jobs running"},
        {WaitReason::running, std::nullopt, "0 jobs running"},
        {WaitReason::running, -1, "-1 jobs running"},
        {WaitReason::outsideSimulators, 1, "1 simulator outside the queue"},
        {WaitReason::outsideSimulators, 2, "2 simulators outside the queue"},
        {WaitReason::outsideSimulators, std::nullopt, "0 simulators outside the queue"},
        {WaitReason::settling, 5, "the job just started has not shown in the load yet"},
        {WaitReason::cpu, std::nullopt, "the CPU is full"},
        {WaitReason::thermal, std::nullopt, "the Mac is hot"},
        {WaitReason::memory, std::nullopt, "memory is short"},
        {WaitReason::disk, std::nullopt, "the disk is almost full"},
        {WaitReason::load, std::nullopt, "the Mac is busy"},
        {WaitReason::simulatorService, std::nullopt, "the simulator service is not responding"},
        {WaitReason::simulatorCap, std::nullopt, "the limit of simulator jobs is reached"},
        {"somethingNew", 4, "the Mac is busy"},
        {"", std::nullopt, "the Mac is busy"},
        {"Running", 1, "the Mac is busy"},
    };
    for (const auto& c : cases) EXPECT_EQ(WaitReason::english(c.reason, c.count), c.text) << c.reason;
}

TEST(QueueRecordsWaitReason, OfTheLoadReasons) {
    // Matching is case-sensitive and works on parts of the text, so "CPU saturated" gives cpu
    // while "cpu saturated" drops to load. With several reasons the kind decides, not the
    // position: memory wins although it comes third, and thermal wins over a CPU reason listed
    // before it. The serious thermal text also mentions the CPU and must still give thermal.
    // Thermal state fair is not a reason of its own.
    const struct {
        std::vector<std::string> reasons;
        std::string_view reason;
    } cases[] = {
        {{}, WaitReason::load},
        {{"memory pressure warning"}, WaitReason::memory},
        {{"boot disk low: 3 GB free"}, WaitReason::disk},
        {{"disk almost full"}, WaitReason::disk},
        {{"thermal state serious, CPU is throttled"}, WaitReason::thermal},
        {{"thermal state critical"}, WaitReason::thermal},
        {{"thermal state fair"}, WaitReason::load},
        {{"CPU saturated"}, WaitReason::cpu},
        {{"cpu saturated"}, WaitReason::load},
        {{"Memory Pressure high"}, WaitReason::load},
        {{"CPU saturated", "boot disk low", "memory pressure critical"}, WaitReason::memory},
        {{"CPU saturated", "thermal state serious"}, WaitReason::thermal},
        {{"load average high"}, WaitReason::load},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WaitReason::ofLoad(c.reasons), c.reason) << (c.reasons.empty() ? "" : c.reasons.front());
    }
}

// Leaves reason and guestCeilingMB unset, which the JSON test relies on when it expects a text
// without those keys.
RunnerOffer offer(bool free, double seen) {
    RunnerOffer o;
    o.id = "mac-2";
    o.name = "Studio";
    o.free = free;
    o.capabilities = {"simulator"};
    o.seen = at(seen);
    return o;
}

TEST(QueueRecordsRunnerOffer, IsFreeOnlyWhileFresh) {
    const double now = 10'000;
    // The limit is inclusive: an offer seen 45.0 seconds ago still counts and one of 45.5 does
    // not. A negative age means the offer was seen in the future, as when two machines' clocks
    // differ, and that counts as fresh. Freshness never turns a busy runner into a free one.
    const struct {
        bool free;
        double age;
        bool expected;
    } cases[] = {
        {true, 0, true},    {true, 45.0, true},  {true, 45.5, false}, {true, -30, true},
        {false, 0, false},  {false, -30, false}, {true, 1e6, false},
    };
    for (const auto& c : cases) {
        // The age is turned back into a time of sighting: an age of 45.5 gives 9954.5 against a
        // now of 10000.
        EXPECT_EQ(offer(c.free, now - c.age).isFree(at(now)), c.expected) << c.free << " " << c.age;
    }
    EXPECT_EQ(RunnerOffer::staleAfter, 45.0);
    EXPECT_EQ(RunnerOffer::noLink, "no link");
}

TEST(QueueRecordsRunnerOffer, RoundTripsAndNeedsItsRequiredKeys) {
    RunnerOffer o = offer(false, 1765853641.5);
    auto bare = Json::toJson(o, Json::Form::queue);
    ASSERT_TRUE(bare);
    // The whole text is compared, so this fixes the alphabetical key order, the date as plain
    // seconds, and that absent optionals are left out rather than written as null.
    EXPECT_EQ(*bare, R"({"capabilities":["simulator"],"free":false,"id":"mac-2","name":"Studio","seen":1765853641.5})");
    o.reason = std::string(RunnerOffer::noLink);
    o.guestCeilingMB = 8192;
    auto text = Json::toJson(o, Json::Form::queue);
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::fromJson<RunnerOffer>(*text, Json::Form::queue), o);
    // The capabilities key is missing here. An empty list would be accepted as a value, but the
    // key itself has to be there.
    EXPECT_FALSE(Json::fromJson<RunnerOffer>(R"({"id":"a","name":"b","free":true,"seen":1})", Json::Form::queue));
    // All keys are present, but the queue form reads dates as numbers only, so an ISO text fails
    // the whole offer.
    EXPECT_FALSE(Json::fromJson<RunnerOffer>(
        R"({"id":"a","name":"b","free":true,"capabilities":[],"seen":"1970-01-01T00:00:01Z"})", Json::Form::queue));
}

TEST(QueueRecordsCapacity, NeedsBothFigures) {
    // A capacity exists only when both figures are known; one alone gives nothing instead of a
    // half-filled value.
    EXPECT_EQ(Capacity::of(2.5, 1e9), (Capacity{2.5, 1e9}));
    EXPECT_EQ(Capacity::of(2.5, std::nullopt), std::nullopt);
    EXPECT_EQ(Capacity::of(std::nullopt, 1e9), std::nullopt);
    EXPECT_NE((Capacity{2.5, 1e9}), (Capacity{2.5, 2e9}));
}

TEST(QueueRecordsMove, RawTexts) {
    const std::pair<JobQueue::Move, const char*> moves[] = {
        {JobQueue::Move::first, "first"}, {JobQueue::Move::up, "up"},
        {JobQueue::Move::down, "down"},   {JobQueue::Move::last, "last"},
    };
    // The index ties allMoves to the order of this table, so reordering the moves fails here even
    // if each text still converts both ways.
    for (std::size_t i = 0; i < std::size(moves); ++i) {
        EXPECT_EQ(JobQueue::allMoves[i], moves[i].first);
        EXPECT_EQ(JobQueue::rawValue(moves[i].first), moves[i].second);
        EXPECT_EQ(JobQueue::moveFrom(moves[i].second), moves[i].first);
    }
    // Unknown texts give no move instead of a default, and the capital in "First" is enough to
    // make a text unknown.
    EXPECT_EQ(JobQueue::moveFrom("top"), std::nullopt);
    EXPECT_EQ(JobQueue::moveFrom("First"), std::nullopt);
}

}  // namespace

}  // namespace queueRecordsDerivedTest
