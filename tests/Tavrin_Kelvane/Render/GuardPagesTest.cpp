/*
 * Draws the guard pictures in catalogue order, once light and once dark, and checks what each page
 * leaves behind in the settings and in the fan helper's state. All pages of a pass share one
 * fixture, so a page starts from what the one before it left. The values are therefore sampled
 * inside the drawing loop, and the restored ones are checked after it. Two smaller tests cover a
 * machine without a health record and the demo guard by itself.
 */
#include "GroupRun.hpp"

#include "Tavrin_Kelvane/Render/GuardDemo.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <gtest/gtest.h>

namespace guardPagesTest {
namespace {

using Kind = FanController::HelperState::Kind;

// The desktop fixture stamped with the current time and given a health record, which the
// menu-health picture needs in order to be drawn. The score fits its deductions when counted down
// from 100: 100 - 10 - 6 = 84, so change them together.
VantorSnapshot withHealth() {
    VantorSnapshot snapshot = cardFixtures::desktop();
    snapshot.metrics.timestamp = Clock::now();
    Health health;
    health.score = 84;
    health.deductions = {{10, "Memory pressure", "нехватка памяти", std::nullopt}, {6, "Low disk", "мало места", std::nullopt}};
    snapshot.health = health;
    return snapshot;
}

// An absent key comes back as an empty optional, so the tests can tell a setting that was never
// stored from a stored number. Comparing it with a number fails when the key is absent.
std::optional<std::int64_t> stored(RenderFixture& f, std::string_view key) { return f.run->defaults().integer(key); }

TEST(GuardPages, TheCeilingsAndTheQueueGuardAreStoredForTheirPicturesAndTheQueueGuardsGoBackRightAfter) {
    const std::vector<std::string> pages = groupRun::pagesOf(Render::guardPages);
    ASSERT_EQ(pages, (std::vector<std::string>{"settings-ai-ceiling.png", "settings-ai-ceiling-custom.png",
                                               "menu-ceiling-other.png", "settings-ai-queue-guard.png",
                                               "settings-ai-queue-guard-d104.png", "menu-health.png",
                                               "menu-guard.png"}));
    for (const bool dark : {false, true}) {
        RenderFixture f(dark, withHealth);
        // The owner's own: a custom ceiling and a run-time limit; the rest never set.
        f.run->defaults().set(OverloadGuard::ceilingKey, std::int64_t{8192});
        // Only the limit is set beforehand, which gives both cases of putting back: a key that
        // must regain its value and keys that must disappear again.
        f.run->defaults().set(QueueGuardSettings::limitKey, std::int64_t{60});
        FanController& fans = f.monitor->fans();
        const FanController::HelperState before = fans.helper();
        std::vector<Kind> helperShown;
        // Declared after helperShown, so it is destroyed before the vector its callback writes to.
        const FanController::Observation observing = fans.observe([&] { helperShown.push_back(fans.helper().kind); });
        std::map<std::string, std::optional<std::int64_t>> ceilingAfter;
        for (const std::string& page : pages) {
            EXPECT_EQ(Render::guardPages(*f.run, page), Render::Outcome::drawn) << page;
            EXPECT_TRUE(f.run->wrote(page)) << page;
            groupRun::keep(f, page);
            // Read after each page because later pages replace it: 6144, then 10240, then no value
            // at all.
            ceilingAfter[page] = stored(f, OverloadGuard::ceilingKey);
            // The staged values can only be seen here, before the rest of the group is drawn: the
            // limit goes from 60 to 120 and is 60 again after the loop.
            if (page == "settings-ai-queue-guard.png") {
                EXPECT_EQ(stored(f, QueueGuardSettings::limitKey), 120);
                EXPECT_EQ(stored(f, QueueGuardSettings::silentKey), 20);
                EXPECT_FALSE(stored(f, QueueGuardSettings::stopSilentKey));
            }
        }
        EXPECT_EQ(ceilingAfter["settings-ai-ceiling.png"], 6144);
        EXPECT_EQ(ceilingAfter["settings-ai-ceiling-custom.png"], 10240);
        EXPECT_FALSE(ceilingAfter["menu-ceiling-other.png"]);
        EXPECT_FALSE(ceilingAfter["menu-guard.png"]);
        // The queue guard as the owner had it: the limit back, the others absent again.
        EXPECT_EQ(stored(f, QueueGuardSettings::limitKey), 60);
        for (std::string_view key :
             {QueueGuardSettings::silentKey, QueueGuardSettings::stopSilentKey, QueueGuardSettings::simulatorJobsKey})
            EXPECT_FALSE(f.run->defaults().object(key)) << key;
        // The standard ceiling is drawn while the helper waits for approval, then the helper
        // is as it was for the rest.
        EXPECT_EQ(helperShown, (std::vector<Kind>{Kind::needsApproval, before.kind}));
        // The list above holds kinds only; this compares the whole helper state.
        EXPECT_EQ(fans.helper(), before);
        // Each ceiling picture shows the ceiling stored for it.
        EXPECT_NE(f.image("settings-ai-ceiling.png"), f.image("settings-ai-ceiling-custom.png"));
        EXPECT_EQ(f.image("menu-guard.png").width(), 332);
        EXPECT_EQ(f.image("settings-ai-queue-guard.png").width(), 680);

        // The end of the run puts the owner's ceiling back.
        f.run->finish();
        // Unlike the queue guard's keys, the ceiling is still absent when the group is done and
        // returns only with finish(): 8192, 6144, 10240, absent, 8192.
        EXPECT_EQ(stored(f, OverloadGuard::ceilingKey), 8192);
    }
}

TEST(GuardPages, WithoutAHealthRecordThereIsNoHealthPicture) {
    RenderFixture f;  // the fixture machine has no health record
    // Both preconditions are asserted so that the skipped outcome below can be put down to the
    // absent health record.
    ASSERT_TRUE(f.monitor->snapshot());
    ASSERT_FALSE(f.monitor->snapshot()->health);
    EXPECT_EQ(Render::guardPages(*f.run, "menu-health.png"), Render::Outcome::skipped);
    EXPECT_FALSE(std::filesystem::exists(f.file("menu-health.png")));
}

// The moment is fixed, so the pause's start can be compared exactly. The two sets overlap: 101 and
// 102 are both slowed and paused, while 103 and 104 are only slowed.
TEST(GuardDemo, SlowsFourProcessesAndHoldsOneBuildTreePaused) {
    const Date now = Clock::fromSecondsSince1970(1.8e9);
    const OverloadGuard guard = Render::demoOverloadGuard(now);
    EXPECT_TRUE(guard.slowing);
    EXPECT_EQ(guard.demoted, (std::set<std::int32_t>{101, 102, 103, 104}));
    ASSERT_EQ(guard.paused.size(), 1u);
    EXPECT_EQ(guard.paused[0].name, "xcodebuild");
    EXPECT_EQ(guard.paused[0].pids, (std::vector<std::int32_t>{101, 102}));
    EXPECT_EQ(guard.paused[0].since, now);
    EXPECT_TRUE(guard.isActing());
}

}  // namespace
}  // namespace guardPagesTest
