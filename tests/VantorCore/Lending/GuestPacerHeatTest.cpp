/*
 * Heat pauses are played through on a `PacerTimeline`, from the serious reading that starts one to
 * the resume or give-back that follows. The current pause is judged by its length and the thermal
 * level. Finished ones are kept as spans in `heatPauses`, and the time they and the current pause
 * take up in a sliding window decides whether a cooled job may go on. Some tests write spans
 * straight into the pacer to place them in the past.
 */
#include "PacerTimeline.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace guestPacerHeatTest {
namespace {

using Mode = std::pair<std::string, double>;

TEST(GuestPacerHeat, AHeatPauseLastsAsTheThermalLevelSays) {
    struct Case {
        std::string name;
        Thermal cooling;
        double quietUntil;  // the last second at which the pause still holds
        double endsAt;
        std::string end;
        Mode after;
    };
    const std::vector<Case> cases = {
        {"nominal ends it at once", Thermal::nominal, 0, 5, "resume", {"running", 0}},
        {"fair ends it after 180 s", Thermal::fair, 179.5, 180, "resume", {"running", 0}},
        {"serious gives it back at 600 s", Thermal::serious, 599.5, 600, "giveBack(too hot for 10 min)", {"heat", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacerTimeline t;
        EXPECT_EQ(t.step(0, hot(Thermal::serious)), "pause(heat)");
        EXPECT_EQ(t.pacer.pauseReason(), GuestPacer::PauseReason::heat);
        // The nominal row has no quiet stretch, so its 0 skips this step.
        if (c.quietUntil > 0) {
            EXPECT_EQ(t.step(c.quietUntil, hot(c.cooling)), "");
        }
        EXPECT_EQ(t.step(c.endsAt, hot(c.cooling)), c.end);
        EXPECT_EQ(t.mode(), c.after);
        EXPECT_EQ(t.pacer.heatPauseCount, 1);
    }
}

TEST(GuestPacerHeat, TheHeatTimeTextTruncatesLongestCoolToWholeMinutes) {
    GuestPacer::Limits limits;
    // 150 s is 2.5 minutes, shown as 2. It also lies below `coolAtLeast` (180), so the fair level
    // cannot resume the job first.
    limits.longestCool = 150;
    PacerTimeline t(limits);
    EXPECT_EQ(t.step(0, hot(Thermal::serious)), "pause(heat)");
    EXPECT_EQ(t.step(150, hot(Thermal::fair)), "giveBack(too hot for 2 min)");
}

TEST(GuestPacerHeat, TooMuchHeatInTheWindowGivesTheJobBackWhenItCools) {
    // A finished pause of 500 s, then a current one of 400 s (900 in all) or 450 s (950).
    for (const auto& [cools, end] :
         std::vector<std::pair<double, std::string>>{{1000, "resume"}, {1050, "giveBack(too hot too often)"}}) {
        SCOPED_TRACE(end);
        PacerTimeline t;
        EXPECT_EQ(t.step(0, hot(Thermal::serious)), "pause(heat)");
        EXPECT_EQ(t.step(500, hot(Thermal::nominal)), "resume");
        EXPECT_EQ(t.step(600, hot(Thermal::serious)), "pause(heat)");
        // The limit is half of 1800 s: 500 + 400 = 900 just reaches it and resumes, 500 + 450 =
        // 950 exceeds it.
        EXPECT_EQ(t.step(cools, hot(Thermal::nominal)), end);
        // Unlike the give-back after 600 s, this one also finishes the pause and stores its span.
        EXPECT_EQ(t.mode(), (Mode{"running", 0}));
        EXPECT_EQ(t.pacer.heatPauses.size(), 2u);
        EXPECT_EQ(t.pacer.pauses(), 2);
    }
}

TEST(GuestPacerHeat, ASpanThatBeganBeforeTheWindowCountsFromTheWindowsStart) {
    PacerTimeline t;
    // Seconds 500 to 1700: 1200 s long, 500 of them inside the window that ends at 3000.
    t.pacer.heatPauses = {{t.at(500), t.at(1700)}};
    // The 400 s of this pause and the 500 s inside the window make 900. Starting one second
    // earlier, as below, makes 901 and tips the decision.
    EXPECT_EQ(t.step(2600, hot(Thermal::serious)), "pause(heat)");
    EXPECT_EQ(t.step(3000, hot(Thermal::nominal)), "resume");

    PacerTimeline over;
    over.pacer.heatPauses = {{over.at(500), over.at(1700)}};
    EXPECT_EQ(over.step(2599, hot(Thermal::serious)), "pause(heat)");
    EXPECT_EQ(over.step(3000, hot(Thermal::nominal)), "giveBack(too hot too often)");
}

TEST(GuestPacerHeat, SpansThatLeftTheWindowAreDroppedBeforeAnythingElse) {
    // A span that ended exactly 1800 s ago is kept; half a second more drops it.
    for (const auto& [endedAgo, kept] : std::vector<std::pair<double, size_t>>{{1800, 1}, {1800.5, 0}}) {
        SCOPED_TRACE(endedAgo);
        PacerTimeline t;
        double now = 5000;
        t.pacer.heatPauses = {{t.at(now - endedAgo - 100), t.at(now - endedAgo)}};
        // Even a step that gives the job back at once drops them first.
        LendInputs battery = ownerAway();
        battery.onAC = false;
        EXPECT_EQ(t.step(now, battery), "giveBack(on battery)");
        EXPECT_EQ(t.pacer.heatPauses.size(), kept);
    }
}

TEST(GuestPacerHeat, ARunningJobPausesForSeriousHeatAndStaysPausedUntilCool) {
    PacerTimeline t;
    EXPECT_EQ(t.step(0, hot(Thermal::fair)), "");
    EXPECT_EQ(t.step(3, hot(Thermal::serious)), "pause(heat)");
    EXPECT_EQ(t.step(6, hot(Thermal::serious)), "");
    // Fair needs 180 s of pause before it resumes the job, and only 6 have passed.
    EXPECT_EQ(t.step(9, hot(Thermal::fair)), "");
    EXPECT_EQ(t.mode(), (Mode{"heat", 3}));
    EXPECT_EQ(t.step(200, hot(Thermal::nominal)), "resume");
    ASSERT_EQ(t.pacer.heatPauses.size(), 1u);
    // The span is stored when the job resumes, and its length, 200 - 3, also goes into
    // `pausedDone`.
    EXPECT_EQ(t.pacer.heatPauses[0], (GuestPacer::Span{t.at(3), t.at(200)}));
    EXPECT_DOUBLE_EQ(t.pacer.pausedDone, 197);
}

}  // namespace

}  // namespace guestPacerHeatTest
