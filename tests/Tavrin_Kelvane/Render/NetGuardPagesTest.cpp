/*
 * Checks the demo network guard's figures by themselves, then draws its four pages in order on one
 * fixture for each appearance. The active link is read after every page and the helper's kind at
 * every notification, because the group clears the guard and restores the helper by its end. The
 * final checks cover that cleared state.
 */
#include "GroupRun.hpp"

#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/Render/NetGuardDemo.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace netGuardPagesTest {
namespace {

// Returns a reference into the given status, so the status must outlive it; the callers pass a
// named local. An unknown id throws, which ends the test as a failure instead of comparing some
// other link.
const NetGuardLinkStatus& linkOf(const NetGuardStatus& status, const std::string& id) {
    for (const NetGuardLinkStatus& link : status.links)
        if (link.service.id == id) return link;
    throw std::out_of_range(id);
}

// The fixed moment used below falls in January 2027, yet the link on backup must still carry the
// usage of 2026-12.
TEST(NetGuardDemo, ThePaidLinkCountsItsFortyEightMegabytesInDecemberWhateverTheMonthNow) {
    const NetGuardUsage usage = Render::NetGuardDemo::usage();
    EXPECT_EQ(usage.month, "2026-12");
    EXPECT_EQ(usage.monthBytes, 48'000'000u);
    EXPECT_EQ(usage.episodeBytes, 48'000'000u);
    EXPECT_EQ(usage.last, 48'000'000u);
    EXPECT_FALSE(usage.warned);

    const Date now = Clock::fromSecondsSince1970(1.8e9);
    // The backup state is derived from the one on the primary link: a and b go down, c takes over,
    // and the switch is dated 12 minutes before the given moment.
    const NetGuardStatus backup = Render::NetGuardDemo::onBackup(Render::NetGuardDemo::onPrimary(), now);
    EXPECT_EQ(backup.active, "c");
    EXPECT_TRUE(backup.onBackup);
    EXPECT_EQ(backup.since, now - std::chrono::minutes(12));
    EXPECT_EQ(linkOf(backup, "a").health, NetGuardHealth::down);
    EXPECT_EQ(linkOf(backup, "b").health, NetGuardHealth::down);
    EXPECT_EQ(linkOf(backup, "c").usage, usage);
    // The bridge is configured but not plugged in, on the cable as on the backup.
    EXPECT_FALSE(linkOf(backup, "d").service.present);
    EXPECT_EQ(linkOf(backup, "d").health, NetGuardHealth::absent);
    const std::vector<NetGuardHistoryEntry> history = Render::NetGuardDemo::history(now);
    ASSERT_EQ(history.size(), 2u);
    // Oldest first: 60 minutes ago, then 40, so both entries lie before the current switch to the
    // backup.
    EXPECT_EQ(history[0].event.date, now - std::chrono::hours(1));
    EXPECT_EQ(history[1].event.date, now - std::chrono::minutes(40));
    EXPECT_EQ(history[1].bytes, 42'000'000u);
}

TEST(NetGuardPages, TheGuardOnTheCableThenOnTheBackupThenWaitingForTheHelperAndThenNothing) {
    const std::vector<std::string> pages = groupRun::pagesOf(Render::netGuardPages);
    ASSERT_EQ(pages, (std::vector<std::string>{"settings-internet-on.png", "settings-internet-backup.png",
                                               "menu-internet-backup.png", "settings-internet-approve.png"}));
    for (const bool dark : {false, true}) {
        RenderFixture f(dark);
        NetGuardController& guard = f.monitor->netGuard();
        FanController& fans = f.monitor->fans();
        const FanController::HelperState before = fans.helper();
        using Kind = FanController::HelperState::Kind;
        // Gets one entry for each notification, even when the kind has not changed, which is why
        // ready is expected twice in a row.
        std::vector<Kind> helperShown;
        const FanController::Observation observing = fans.observe([&] { helperShown.push_back(fans.helper().kind); });
        std::vector<std::optional<std::string>> activeShown;
        for (const std::string& page : pages) {
            EXPECT_EQ(Render::netGuardPages(*f.run, page), Render::Outcome::drawn) << page;
            EXPECT_TRUE(f.run->wrote(page)) << page;
            groupRun::keep(f, page);
            // The staged guard stays in place between pages, so its active link can be read once
            // the picture is done.
            activeShown.push_back(guard.status().active);
        }
        // Link a on the cable, c for both backup pictures, and none after the last page, when the
        // guard has already been emptied.
        EXPECT_EQ(activeShown, (std::vector<std::optional<std::string>>{"a", "c", "c", std::nullopt}));
        EXPECT_EQ(f.image("settings-internet-on.png").width(), 680);
        // The same guard on the backup, once with the helper ready and once waiting for the
        // owner's approval, which the pane speaks of.
        EXPECT_NE(f.image("settings-internet-backup.png"), f.image("settings-internet-approve.png"));
        // Afterwards: a guard that is off with no links and no history, the helper as it was,
        // the fans still a demonstration that sends nothing.
        EXPECT_FALSE(guard.status().enabled);
        EXPECT_TRUE(guard.status().links.empty());
        EXPECT_EQ(guard.config(), NetGuardConfig{});
        EXPECT_TRUE(guard.history().empty());
        EXPECT_EQ(helperShown, (std::vector<Kind>{Kind::ready, Kind::ready, Kind::needsApproval, before.kind}));
        EXPECT_EQ(fans.helper(), before);
        EXPECT_TRUE(fans.previewed());
        // Emptying the guard does not end its preview, just as the fans remain previewed.
        EXPECT_TRUE(guard.previewing());
    }
}

}  // namespace
}  // namespace netGuardPagesTest
