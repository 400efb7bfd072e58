/*
 * Owner pauses are stepped through with idle times and a lock state. A pause is dated from the
 * last input, the step's time less the idle seconds, and later inputs are compared with that
 * start. The job resumes when the owner leaves or stays quiet, and is given back when the owner
 * works on or returns too often. Heat can take over an owner pause and the owner a heat pause, and
 * the paused time has to add up across the change.
 */
#include "PacerTimeline.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace guestPacerOwnerTest {
namespace {

using Mode = std::pair<std::string, double>;

TEST(GuestPacerOwner, TheOwnerIsHereOnlyWithRecentInputAtAnUnlockedScreen) {
    // 59.9 s of idle time counts as here and 60 does not. A negative idle time counts as recent
    // input.
    const std::vector<std::pair<LendInputs, bool>> cases = {
        {idleFor(0), true},     {idleFor(59.9), true},   {idleFor(60), false}, {idleFor(-3), true},
        {locked(), false},      {idleFor(600), false},
    };
    for (const auto& [inputs, here] : cases) {
        EXPECT_EQ(GuestPacer::ownerHere(inputs), here) << inputs.idleSeconds << " locked " << inputs.screenLocked;
    }
}

TEST(GuestPacerOwner, ThreeReturnsPauseTheJobAndTheFourthGivesItBack) {
    PacerTimeline t;
    EXPECT_EQ(t.step(0, ownerAway()), "");
    for (int round = 0; round < 3; ++round) {
        double base = 100.0 * round;
        SCOPED_TRACE(round);
        EXPECT_EQ(t.step(base + 10, idleFor(2)), "pause(owner)");
        // The pause counts from the owner's last input, two seconds before the step.
        EXPECT_EQ(t.mode(), (Mode{"owner", base + 8}));
        EXPECT_EQ(t.step(base + 20, locked()), "resume");
        EXPECT_EQ(t.mode(), (Mode{"running", 0}));
    }
    EXPECT_EQ(t.pacer.pauses(), 3);
    // `maxOwnerPauses` is 3, so the next return gives back without opening a pause or raising the
    // count.
    EXPECT_EQ(t.step(310, idleFor(1)), "giveBack(the owner is back)");
    EXPECT_EQ(t.mode(), (Mode{"running", 0}));
    EXPECT_EQ(t.pacer.ownerPauses, 3);
    // Each round is paused from base + 8 to base + 20, which is 12 s, and three rounds make 36.
    EXPECT_DOUBLE_EQ(t.pacer.pausedSeconds(t.at(310)), 36);
}

TEST(GuestPacerOwner, AQuietOwnerLetsTheJobResumeAfterSixtySecondsOfIdle) {
    PacerTimeline t;
    EXPECT_EQ(t.step(10, idleFor(3)), "pause(owner)");  // last input L0 at second 7
    EXPECT_EQ(t.mode(), (Mode{"owner", 7}));
    // An input 10 seconds after L0 (second 17) is a short touch, not work.
    EXPECT_EQ(t.step(30, idleFor(13)), "");
    // An input exactly 15 seconds after L0 still is.
    EXPECT_EQ(t.step(40, idleFor(18)), "");
    // The last input is still the one at second 22. The job resumes 60 s after it, at 82, which is
    // 75 s after the pause began.
    EXPECT_EQ(t.step(80, idleFor(58)), "");
    EXPECT_EQ(t.step(82, idleFor(60)), "resume");
    EXPECT_EQ(t.mode(), (Mode{"running", 0}));
    EXPECT_DOUBLE_EQ(t.pacer.pausedDone, 75);
}

TEST(GuestPacerOwner, AnInputMoreThanShortTouchAfterThePauseBeganGivesTheJobBack) {
    PacerTimeline t;
    EXPECT_EQ(t.step(10, idleFor(3)), "pause(owner)");  // L0 at second 7
    // The owner typed at second 23, 16 seconds after L0.
    EXPECT_EQ(t.step(30, idleFor(7)), "giveBack(the owner is back)");
    EXPECT_EQ(t.mode(), (Mode{"owner", 7}));
    EXPECT_EQ(t.pacer.ownerPauses, 1);
}

TEST(GuestPacerOwner, OwnerGraceEndsAPauseThatNeitherResumesNorSeesWork) {
    GuestPacer::Limits limits;
    // Raised so that 120 s of quiet cannot resume the job first; the standard `ownerGrace` of 120
    // s then ends the wait.
    limits.quietToResume = 300;
    PacerTimeline t(limits);
    EXPECT_EQ(t.step(10, idleFor(0)), "pause(owner)");
    EXPECT_EQ(t.step(129, idleFor(119)), "");
    EXPECT_EQ(t.step(130, idleFor(120)), "giveBack(the owner is back)");
}

TEST(GuestPacerOwner, AnOwnerPauseThatEndsWhileHotBecomesAHeatPauseWithoutResuming) {
    for (const auto& [name, leaving] : std::vector<std::pair<std::string, LendInputs>>{
             {"screen locked", locked(Thermal::serious)}, {"owner quiet", idleFor(60, Thermal::serious)}}) {
        SCOPED_TRACE(name);
        PacerTimeline t;
        EXPECT_EQ(t.step(10, idleFor(0)), "pause(owner)");
        // The text is empty because the job simply stays paused; only the reason and the start of
        // the pause change.
        EXPECT_EQ(t.step(70, leaving), "");
        EXPECT_EQ(t.mode(), (Mode{"heat", 70}));
        EXPECT_EQ(t.pacer.ownerPauses, 1);
        EXPECT_EQ(t.pacer.heatPauseCount, 1);
        EXPECT_EQ(t.pacer.pauses(), 2);
        // The owner part is finished; the heat part is not a finished heat span yet.
        EXPECT_DOUBLE_EQ(t.pacer.pausedDone, 60);
        EXPECT_TRUE(t.pacer.heatPauses.empty());
        // 60 s of owner pause plus 30 s of heat so far. After the resume the sum stands still.
        EXPECT_DOUBLE_EQ(t.pacer.pausedSeconds(t.at(100)), 90);
        EXPECT_EQ(t.step(100, hot(Thermal::nominal)), "resume");
        EXPECT_DOUBLE_EQ(t.pacer.pausedSeconds(t.at(500)), 90);
    }
}

TEST(GuestPacerOwner, TheOwnerComingBackDuringAHeatPauseOnlyChangesItsReason) {
    PacerTimeline t;
    EXPECT_EQ(t.step(0, hot(Thermal::serious)), "pause(heat)");
    // Idle longer than 60 s cannot count as here; a negative idle time counts from now.
    EXPECT_EQ(t.step(40, idleFor(-5, Thermal::serious)), "");
    EXPECT_EQ(t.mode(), (Mode{"owner", 40}));
    // The change of reason closes the heat part and stores it as a span.
    ASSERT_EQ(t.pacer.heatPauses.size(), 1u);
    EXPECT_EQ(t.pacer.heatPauses[0], (GuestPacer::Span{t.at(0), t.at(40)}));
    EXPECT_EQ(t.pacer.pauses(), 2);

    PacerTimeline later;
    EXPECT_EQ(later.step(0, hot(Thermal::serious)), "pause(heat)");
    EXPECT_EQ(later.step(40, idleFor(12, Thermal::serious)), "");
    // The last input came at 40 - 12 = 28, so the owner pause starts before the step that noticed
    // it.
    EXPECT_EQ(later.mode(), (Mode{"owner", 28}));
}

TEST(GuestPacerOwner, TheOwnerBackDuringAHeatPauseAfterTheLastOwnerPauseGivesTheJobBack) {
    PacerTimeline t;
    // Stands for three earlier owner pauses, the standard limit.
    t.pacer.ownerPauses = 3;
    EXPECT_EQ(t.step(0, hot(Thermal::serious)), "pause(heat)");
    EXPECT_EQ(t.step(30, idleFor(4, Thermal::serious)), "giveBack(the owner is back)");
    EXPECT_EQ(t.mode(), (Mode{"heat", 0}));
}

TEST(GuestPacerOwner, PausedTimeCountsFinishedPausesAndTheCurrentOneUpToNow) {
    PacerTimeline t;
    EXPECT_EQ(t.pacer.pausedSeconds(t.at(0)), 0);
    EXPECT_FALSE(t.pacer.pauseReason());
    EXPECT_EQ(t.step(10, idleFor(0)), "pause(owner)");
    EXPECT_TRUE(t.pacer.isPaused());
    EXPECT_EQ(t.pacer.pauseReason(), GuestPacer::PauseReason::owner);
    EXPECT_DOUBLE_EQ(t.pacer.pausedSeconds(t.at(25)), 15);
    // An instant before the pause began adds nothing.
    EXPECT_DOUBLE_EQ(t.pacer.pausedSeconds(t.at(5)), 0);
    EXPECT_EQ(t.step(40, locked()), "resume");
    EXPECT_FALSE(t.pacer.isPaused());
    // The finished pause ran from 10 to 40 and no longer grows.
    EXPECT_DOUBLE_EQ(t.pacer.pausedSeconds(t.at(1000)), 30);
}

}  // namespace

}  // namespace guestPacerOwnerTest
