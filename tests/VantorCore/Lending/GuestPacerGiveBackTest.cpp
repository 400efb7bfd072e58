/*
 * Readings are fed to a `PacerTimeline` at given seconds, and the text of the pacer's decision is
 * compared, empty when there is nothing to tell the job. The `conditions` table serves the first
 * two tests: one applies its entries singly to a running or paused pacer, the other stacks them to
 * fix their rank. A give-back here leaves the pacer's mode as it was, so a timeline can be stepped
 * on afterwards.
 */
#include "PacerTimeline.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace guestPacerGiveBackTest {
namespace {

using Mode = std::pair<std::string, double>;

struct Condition {
    std::function<void(LendInputs&)> change;
    std::string text;
};

// The order is the rank: the second test expects an entry to win over those after it, so a new
// condition has to go in at the place where the pacer tests for it.
const std::vector<Condition> conditions = {
    {[](LendInputs& in) { in.lidOpen = false; }, "the lid was closed"},
    {[](LendInputs& in) { in.onAC = false; }, "on battery"},
    {[](LendInputs& in) { in.displayAssertion = true; }, "a call or a video"},
    {[](LendInputs& in) { in.memoryPressure = MemoryPressureLevel::critical; }, "memory critical"},
    {[](LendInputs& in) { in.ownQueueBusy = true; }, "this Mac's own AI work"},
    {[](LendInputs& in) { in.thermal = Thermal::critical; }, "too hot"},
};

TEST(GuestPacerGiveBack, EachConditionGivesTheJobBackInAnyModeAndChangesNothing) {
    // The pacer running, paused for the owner, paused for heat.
    const std::vector<std::pair<LendInputs, Mode>> setups = {
        {ownerAway(), {"running", 0}}, {idleFor(0), {"owner", 10}}, {hot(Thermal::serious), {"heat", 10}}};
    for (const Condition& c : conditions) {
        for (const auto& [setup, mode] : setups) {
            SCOPED_TRACE(c.text + " while " + mode.first);
            PacerTimeline t;
            t.step(10, setup);
            GuestPacer before = t.pacer;
            LendInputs in = setup;
            c.change(in);
            // 8 GiB is above the 4 GiB a paused job may hold, yet the condition is named and not
            // the memory.
            EXPECT_EQ(t.step(20, in, 8ull << 30), "giveBack(" + c.text + ")");
            EXPECT_EQ(t.pacer, before);
            EXPECT_EQ(t.mode(), mode);
        }
    }
}

TEST(GuestPacerGiveBack, TheFirstConditionInOrderNamesTheReason) {
    // Every condition from the i-th on holds: the i-th is named.
    PacerTimeline t;
    for (size_t i = 0; i < conditions.size(); ++i) {
        // For i = 2 the lid and the power supply stay good and the other four entries apply, so
        // the text about a call or a video is expected.
        LendInputs in = ownerAway();
        for (size_t j = i; j < conditions.size(); ++j) conditions[j].change(in);
        EXPECT_EQ(t.step(0, in), "giveBack(" + conditions[i].text + ")");
    }
}

TEST(GuestPacerGiveBack, MemoryPressureGivesBackOnlyAPausedJobAndBeforeItsReasonsRules) {
    LendInputs warning = ownerAway();
    warning.memoryPressure = MemoryPressureLevel::warning;
    PacerTimeline t;
    // `warning` has no effect while the job runs; `critical` is in the table above and gives back
    // even then.
    EXPECT_EQ(t.step(0, warning), "");

    // Cool again: a heat pause would resume, but the pressure comes first.
    EXPECT_EQ(t.step(10, hot(Thermal::serious)), "pause(heat)");
    EXPECT_EQ(t.step(20, warning), "giveBack(memory pressure while paused)");
    EXPECT_EQ(t.mode(), (Mode{"heat", 10}));

    // A locked screen would resume an owner pause.
    PacerTimeline owner;
    EXPECT_EQ(owner.step(10, idleFor(0)), "pause(owner)");
    LendInputs left = locked();
    left.memoryPressure = MemoryPressureLevel::warning;
    EXPECT_EQ(owner.step(20, left), "giveBack(memory pressure while paused)");
    EXPECT_EQ(owner.mode(), (Mode{"owner", 10}));
}

TEST(GuestPacerGiveBack, APausedJobMayHoldAtMostThePausedBytesLimit) {
    PacerTimeline t;
    // While running the held memory is never compared.
    EXPECT_EQ(t.step(0, ownerAway(), 64ull << 30), "");
    EXPECT_EQ(t.step(10, hot(Thermal::serious), 64ull << 30), "pause(heat)");
    // Exactly 4 GiB is still allowed, one byte more is not. The text shows whole units of 1048576
    // bytes, cut off: 5000000000 becomes 4768.
    EXPECT_EQ(t.step(20, hot(Thermal::serious), 4294967296), "");
    EXPECT_EQ(t.step(30, hot(Thermal::serious), 4294967297), "giveBack(the paused job holds 4096 MB)");
    // A nominal level would end the heat pause, but the memory limit is looked at first.
    EXPECT_EQ(t.step(40, hot(Thermal::nominal), 5000000000), "giveBack(the paused job holds 4768 MB)");
    EXPECT_EQ(t.mode(), (Mode{"heat", 10}));

    GuestPacer::Limits small;
    small.pausedBytes = 0;
    PacerTimeline owner(small);
    EXPECT_EQ(owner.step(10, idleFor(0)), "pause(owner)");
    // With a limit of 0 a single byte is too much. 1048575 is one byte short of a unit and so
    // reads as 0 MB.
    EXPECT_EQ(owner.step(20, idleFor(10), 1048575), "giveBack(the paused job holds 0 MB)");
}

TEST(GuestPacerGiveBack, TheStandardLimitsAndAFreshPacer) {
    const GuestPacer::Limits& s = GuestPacer::standard;
    // Tests that alter one field of a default `Limits` rely on this equality for the others.
    EXPECT_EQ(s, GuestPacer::Limits{});
    EXPECT_EQ(s.shortTouch, 15);
    EXPECT_EQ(s.quietToResume, 60);
    EXPECT_EQ(s.ownerGrace, 120);
    EXPECT_EQ(s.maxOwnerPauses, 3);
    EXPECT_EQ(s.coolAtLeast, 180);
    EXPECT_EQ(s.longestCool, 600);
    EXPECT_EQ(s.heatShare, 0.5);
    EXPECT_EQ(s.heatWindow, 1800);
    EXPECT_EQ(s.pausedBytes, 4294967296ull);

    GuestPacer fresh;
    EXPECT_EQ(fresh.limits, s);
    EXPECT_FALSE(fresh.isPaused());
    EXPECT_EQ(fresh.pauses(), 0);
    EXPECT_TRUE(fresh.heatPauses.empty());
    EXPECT_EQ(fresh.pausedDone, 0);
    EXPECT_EQ(rawValue(GuestPacer::PauseReason::owner), "owner");
    EXPECT_EQ(rawValue(GuestPacer::PauseReason::heat), "heat");
}

}  // namespace

}  // namespace guestPacerGiveBackTest
