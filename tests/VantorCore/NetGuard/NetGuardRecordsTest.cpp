/*
 * Checks the guard's value types without a runner: how the counter turns readings into totals, how
 * counter, status and history entry look as JSON, and which interfaces are demoted for a given
 * target. The tests share only write and read, which use the same form of Json, so a round trip
 * exercises encoder and decoder together while the literal strings pin the exact text.
 */
#include "VantorCore/NetGuard/NetGuardStatus.hpp"

#include <gtest/gtest.h>

namespace netGuardRecordsTest {
namespace {

template <class T> std::string write(const T& value) { return *Json::toJson(value, Json::Form::reference); }
// Empty when the text does not decode as T; the tests below take that as the sign of a rejected
// record.
template <class T> std::optional<T> read(const std::string& text) { return Json::fromJson<T>(text, Json::Form::reference); }

TEST(NetGuardUsage, CountsDifferencesIntoTheMonthAndTheEpisodeInUse) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> readings;
        bool inUse;
        std::uint64_t month;
        std::uint64_t episode;
    };
    // The first reading only sets the base, so {5000, 7000} counts 2000. In the wrap row, 296
    // bytes lead up to 2^32 and 200 follow, which makes 496. In the last row the step of
    // 2000000000 is dropped but still becomes the new base, so just the 100 after it count.
    const Case cases[] = {
        {"in use", {5000, 7000}, true, 2000, 2000},
        {"standing by", {5000, 7000}, false, 2000, 0},
        {"32-bit wrap", {4294967000, 200}, true, 496, 496},
        {"largest step counted", {1000, 1000 + 1999999999ULL}, true, 1999999999, 1999999999},
        {"a larger one is not", {1000, 1000 + 2000000000ULL, 1000 + 2000000100ULL}, true, 100, 100},
    };
    for (const Case& c : cases) {
        NetGuardUsage u;
        for (std::uint64_t r : c.readings) u.add(r, c.inUse, "2026-03");
        EXPECT_EQ(u.monthBytes, c.month) << c.name;
        EXPECT_EQ(u.episodeBytes, c.episode) << c.name;
        EXPECT_EQ(u.last, c.readings.back()) << c.name;
    }
}

TEST(NetGuardUsage, ANewMonthRestartsItsTotalButNotTheEpisode) {
    NetGuardUsage u;
    u.add(0, true, "2026-03");
    u.add(7000000, true, "2026-03");
    u.warned = true;
    // The 500 bytes since the last reading go wholly to the new month, while the episode runs on
    // to 7000500.
    u.add(7000500, true, "2026-04");
    EXPECT_EQ(u.month, "2026-04");
    EXPECT_EQ(u.monthBytes, 500u);
    EXPECT_FALSE(u.warned);
    EXPECT_EQ(u.episodeBytes, 7000500u);
    u.newEpisode();
    EXPECT_EQ(u.episodeBytes, 0u);
}

TEST(NetGuardUsage, AReadBackRecordOnlyTakesANewBase) {
    NetGuardUsage u;
    u.add(100, true, "2026-03");
    u.add(300, true, "2026-03");
    std::string text = write(u);
    EXPECT_EQ(text, R"({"episodeBytes":200,"month":"2026-03","monthBytes":200,"warned":false})");
    NetGuardUsage back = *read<NetGuardUsage>(text);
    EXPECT_FALSE(back.last);
    EXPECT_NE(back, u);
    // last is not written, so 900 only sets a base; had 300 survived as the base, the month would
    // now stand at 800.
    back.add(900, true, "2026-03");
    EXPECT_EQ(back.monthBytes, 200u);
    EXPECT_FALSE(read<NetGuardUsage>(R"({"month":"2026-03","monthBytes":1,"episodeBytes":1})"));
}

TEST(NetGuardStatus, LeavesOutWhatItLacksAndNeedsEveryOtherKey) {
    NetGuardStatus status;
    status.enabled = true;
    status.date = Clock::fromSecondsSinceReference(800000000.25);
    NetGuardLinkStatus link{NetGuardService{"mac:1", "ISP one", "a0", true, false}, true, false, NetGuardHealth::suspect, std::nullopt};
    status.links = {link};
    std::string text = write(status);
    for (const char* key : {"\"pinned\"", "\"pinnedUntil\"", "\"active\"", "\"since\"", "\"pausedUntil\"", "\"usage\""})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    EXPECT_EQ(read<NetGuardStatus>(text), status);

    status.active = "mac:1";
    status.links[0].usage = NetGuardUsage{"2026-03", 5, 1, true, std::nullopt};
    EXPECT_EQ(read<NetGuardStatus>(write(status)), status);

    std::string withoutRanking = write(status);
    // The 16 characters are the key, its value and the comma, so the rest is still valid JSON and
    // only the missing key can cause the refusal.
    withoutRanking.replace(withoutRanking.find("\"ranking\":false,"), 16, "");
    EXPECT_FALSE(read<NetGuardStatus>(withoutRanking));
}

TEST(NetGuardHistoryEntry, AManualSwitchCarriesNoBytes) {
    NetGuardHistoryEntry manual{NetGuardEvent{NetGuardEvent::Kind::manual, std::nullopt, "b", std::nullopt,
                                              Clock::fromSecondsSinceReference(5)},
                                std::nullopt, "ISP two", std::nullopt};
    EXPECT_EQ(write(manual), R"({"event":{"date":5.0,"kind":"manual","to":"b"},"toName":"ISP two"})");
    NetGuardHistoryEntry failover = manual;
    failover.event.kind = NetGuardEvent::Kind::failover;
    failover.event.from = "a";
    failover.event.why = NetGuardResult::failed;
    // Too large for 32 bits, so a narrowed byte count would fail the comparison.
    failover.bytes = 123456789012ULL;
    EXPECT_EQ(read<NetGuardHistoryEntry>(write(failover)), failover);
}

TEST(NetGuardSystem, DemotionsAreTheInterfacesOfPresentLinksAheadOfTheTarget) {
    std::vector<NetGuardService> services{
        {"A", "A", "eth0", true, false},  {"gone", "G", "eth9", false, false}, {"A2", "A2", "eth0", true, false},
        {"B", "B", "wlan0", true, false}, {"Bv", "Bv", "wlan0", true, false},  {"C", "C", "usb0", true, false},
    };
    using Ids = std::vector<std::string>;
    // Of the five links ahead of C, the absent one is skipped, and the pairs sharing eth0 and
    // wlan0 give one name each.
    EXPECT_EQ(NetGuardSystem::demotions(std::string("C"), services), (Ids{"eth0", "wlan0"}));
    // B is ahead of Bv but on the same interface; demoting wlan0 would demote the target too.
    EXPECT_EQ(NetGuardSystem::demotions(std::string("Bv"), services), (Ids{"eth0"}));
    EXPECT_EQ(NetGuardSystem::demotions(std::string("A"), services), Ids{});
    EXPECT_EQ(NetGuardSystem::demotions(std::string("gone"), services), Ids{});
    EXPECT_EQ(NetGuardSystem::demotions(std::string("nowhere"), services), Ids{});
    EXPECT_EQ(NetGuardSystem::demotions(std::nullopt, services), Ids{});
}

}  // namespace
}  // namespace netGuardRecordsTest
