/*
 * Follows quota readings into the history file and from there to a forecast.
 * AIQuotaHistory::record appends one point per window and trims old ones, load reads them back and
 * series picks those of one key, while forecast works on points given in memory. The key of
 * provider, kind and model ties a window to its points, so both sides must build it alike. Times
 * are offsets in seconds from t0.
 */
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Quota/AIQuotaHistory.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quotaHistoryTest {
namespace {

namespace fs = std::filesystem;
using Kind = AIQuota::Window::Kind;
using AIQuotaHistory::Forecast;
using AIQuotaHistory::Point;

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// 08:00 UTC on 5 January 2026, as the stored text below shows.
constexpr double t0 = 1767600000;

// Gives two windows, so each recorded reading adds two points. The week holds half the percentage,
// which tells its points apart, and has no reset time, which covers the form without one.
AIQuota::Provider reading(double readAt, int remaining, std::optional<std::string> error = std::nullopt) {
    return AIQuota::Provider{"claude",
                             {AIQuota::Window(Kind::fiveHour, std::nullopt, remaining, at(t0 + 18000)),
                              AIQuota::Window(Kind::week, "model-x", remaining / 2)},
                             at(readAt), std::move(error)};
}

TEST(QuotaHistory, RecordsNewReadingsOnceAndTrimsEightDays) {
    TestFolder folder;
    const fs::path file = folder / "quota-history.json";

    AIQuotaHistory::record(reading(t0, 80), at(t0), file);
    // The exact text fixes the stored form: a missing reset time is left out, and a key without a
    // model still ends with its separator.
    EXPECT_EQ(Files::read(file),
              R"([{"at":"2026-01-05T08:00:00Z","key":"claude|fiveHour|","remaining":80,"resets":"2026-01-05T13:00:00Z"},)"
              R"({"at":"2026-01-05T08:00:00Z","key":"claude|week|model-x","remaining":40}])");

    // The same reading again, or an older one: nothing is appended and the file stays.
    const auto modified = fs::last_write_time(file);
    // The clock has moved on but the reading's own time has not, and that time decides whether a
    // reading is new.
    AIQuotaHistory::record(reading(t0, 80), at(t0 + 60), file);
    AIQuotaHistory::record(reading(t0 - 60, 70), at(t0 + 60), file);
    EXPECT_EQ(fs::last_write_time(file), modified);
    EXPECT_EQ(AIQuotaHistory::load(file).size(), 2u);

    // Failed readings and readings without a time leave the file alone, due trims included.
    AIQuotaHistory::record(reading(t0 + 100, 60, "claude exited 1"), at(t0 + 1e6), file);
    // At t0 + 1e6, more than eleven days on, both stored points are over eight days old, so a trim
    // would show as a changed file.
    AIQuota::Provider unread = reading(t0 + 100, 60);
    unread.readAt.reset();
    AIQuotaHistory::record(unread, at(t0 + 1e6), file);
    EXPECT_EQ(fs::last_write_time(file), modified);

    // A point exactly eight days old goes; one a second younger stays.
    AIQuotaHistory::record(reading(t0 + 1, 70), at(t0 + 1), file);
    // 691200 s are eight days, so the limit falls on t0 itself: the two points of t0 go, the two
    // of t0 + 1 stay and this reading adds two.
    AIQuotaHistory::record(reading(t0 + 2, 60), at(t0 + 691200), file);
    const std::vector<Point> kept = AIQuotaHistory::load(file);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].at, at(t0 + 1));
    // Points keep the order in which they were added, so the last is the week of the newest
    // reading, 60 / 2.
    EXPECT_EQ(kept[3].remaining, 30);
    EXPECT_EQ(AIQuotaHistory::series("claude|fiveHour|", kept).size(), 2u);
}

TEST(QuotaHistory, AnUndecodableFileIsSetAsideBeforeItIsReplaced) {
    TestFolder folder;
    const fs::path file = folder / "quota-history.json";
    // This is valid JSON, but one unreadable date makes the whole file undecodable.
    std::ofstream(file) << R"([{"key":"claude|week|","at":"not a date","remaining":5}])";
    EXPECT_TRUE(AIQuotaHistory::load(file).empty());
    AIQuotaHistory::record(reading(t0, 80), at(t0), file);
    // Only the two new points are there; nothing of the bad file is carried over.
    EXPECT_EQ(AIQuotaHistory::load(file).size(), 2u);
    int aside = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("quota-history.json.bad-")) {
            ++aside;
            // The file set aside keeps its content unchanged, so nothing in it is lost.
            EXPECT_EQ(Files::read(entry.path()), R"([{"key":"claude|week|","at":"not a date","remaining":5}])");
        }
    EXPECT_EQ(aside, 1);
}

// A forecast needs a drop of at least 2 points over at least 1200 s, or 7200 s for a week, and a
// newest point less than an hour old. The points must share the window's key and period, where
// resets less than 600 s apart count as the same period.
TEST(QuotaHistory, Forecasts) {
    const Date resets = at(t0 + 18000);
    // The 50 enters none of the expected times: what is left comes from the newest point.
    const AIQuota::Window fiveHour(Kind::fiveHour, std::nullopt, 50, resets);
    const AIQuota::Window week(Kind::week, std::nullopt, 50, resets);
    // resetOffset moves the point's reset time away from the window's, as if it belonged to
    // another period.
    const auto point = [&](const char* key, double offset, int remaining, double resetOffset = 0) {
        return Point{key, at(t0 + offset), remaining, at(t0 + 18000 + resetOffset)};
    };
    const char* five = "claude|fiveHour|";
    const char* weekly = "claude|week|";
    struct Case {
        const AIQuota::Window* window;
        std::vector<Point> points;
        // Seconds after t0, like the offsets of the points.
        double now;
        std::optional<Forecast> expected;
        const char* why;
    };
    // The time left is the newest percentage divided by the rate of the drop. The week falls 40
    // points in 7200 s, or one in 180 s, so its last 10 take 1800 s and end at 9000. At 40 to 2 in
    // 1200 s the end would be near 1263, before the clock's 3000, so now is given instead.
    const Case cases[] = {
        // 2 points in 2048 s: 4 left run out 4096 s after the last reading, before the reset.
        {&fiveHour, {point(five, 0, 6), point(five, 2048, 4)}, 2048, Forecast::runsOut(at(t0 + 6144)), "runs out"},
        {&fiveHour, {point(five, 0, 6), point(five, 1200, 4)}, 1200, Forecast::runsOut(at(t0 + 3600)), "span 1200, drop 2"},
        {&fiveHour, {point(five, 0, 5), point(five, 1200, 4)}, 1200, std::nullopt, "drop 1"},
        {&fiveHour, {point(five, 0, 4), point(five, 1199, 2)}, 1199, std::nullopt, "span 1199"},
        {&week, {point(weekly, 0, 50), point(weekly, 7199, 10)}, 7199, std::nullopt, "a week needs 7200 s"},
        {&week, {point(weekly, 0, 50), point(weekly, 7200, 10)}, 7200, Forecast::runsOut(at(t0 + 9000)), "a week of 7200 s"},
        // 16 left at 2 points per 2048 s last exactly until the reset at 18000 s: 1616 + 16384.
        {&fiveHour, {point(five, -432, 18), point(five, 1616, 16)}, 1616, Forecast::lasts(), "runs out at the reset"},
        {&fiveHour, {point(five, 0, 90), point(five, 2000, 88)}, 2000, Forecast::lasts(), "lasts"},
        {&fiveHour, {point(five, 0, 40), point(five, 1200, 2)}, 3000, Forecast::runsOut(at(t0 + 3000)), "already out: now"},
        {&fiveHour, {point(five, 0, 6), point(five, 2048, 4)}, 2048 + 3600, std::nullopt, "newest an hour old"},
        {&fiveHour, {point(five, 0, 6), point(five, 2048, 4)}, 2048 + 3599, Forecast::runsOut(at(t0 + 6144)), "newest 3599 s old"},
        {&fiveHour, {point(five, 0, 6, 600), point(five, 2048, 4)}, 2048, std::nullopt, "another period 600 s apart"},
        {&fiveHour, {point(five, 0, 6, -599), point(five, 2048, 4)}, 2048, Forecast::runsOut(at(t0 + 6144)), "599 s apart"},
        {&fiveHour, {Point{five, at(t0), 6, std::nullopt}, point(five, 2048, 4)}, 2048, std::nullopt, "no reset time"},
        {&fiveHour, {point(weekly, 0, 6), point(five, 2048, 4)}, 2048, std::nullopt, "another key"},
        {&fiveHour, {point(five, 0, 4), point(five, 2048, 6)}, 2048, std::nullopt, "rising after a reset"},
        {&fiveHour, {point(five, 0, 6), point(five, 2048, 4)}, 18000, std::nullopt, "the window has reset"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIQuotaHistory::forecast(*c.window, "claude", c.points, at(t0 + c.now)), c.expected) << c.why;

    // Without a reset time on the window there is no forecast, even though its points carry one.
    const AIQuota::Window noReset(Kind::fiveHour, std::nullopt, 50);
    EXPECT_EQ(AIQuotaHistory::forecast(noReset, "claude", {point(five, 0, 6), point(five, 2048, 4)}, at(t0 + 2048)),
              std::nullopt);
    EXPECT_EQ(AIQuotaHistory::key("agy", AIQuota::Window(Kind::week, "model-b", 1)), "agy|week|model-b");
}

}  // namespace
}  // namespace quotaHistoryTest
