/*
 * Checks the rule that decides from one set of readings whether the machine may be lent and
 * whether a running guest job must be given back. The two answers are separate: fair heat blocks a
 * new loan yet lets a running job stay, while serious heat does both. Most cases start from
 * ownerAway(), whose inputs give LendReason::free, and change just what they test. A second test
 * starts from inputs with everything against lending to pin the order of the reasons, and a third
 * pins the words the enums convert to and from.
 */
#include "LendingInputs.hpp"

#include "VantorCore/Lending/LendRule.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace lendRuleTest {

namespace {

// One row: what change does to the favourable inputs, the single reason state() must then report,
// and whether mustGiveBack() asks for the job back.
struct Case {
    std::string name;
    std::function<void(LendInputs&)> change;
    LendReason reason;
    bool giveBack;
};

// The result with no obstacle left: the flag is true together with the reason free.
const LendState freeState{true, LendReason::free};

TEST(LendRule, EachConditionAloneGivesItsReasonAndItsGiveBack) {
    const std::vector<Case> cases = {
        {"nothing in the way", [](LendInputs&) {}, LendReason::free, false},
        {"not allowed", [](LendInputs& in) { in.allowed = false; }, LendReason::off, false},
        {"on battery", [](LendInputs& in) { in.onAC = false; }, LendReason::onBattery, true},
        {"lid closed", [](LendInputs& in) { in.lidOpen = false; }, LendReason::lidClosed, true},
        {"a call", [](LendInputs& in) { in.displayAssertion = true; }, LendReason::call, true},
        {"fair heat", [](LendInputs& in) { in.thermal = Thermal::fair; }, LendReason::hot, false},
        {"serious heat", [](LendInputs& in) { in.thermal = Thermal::serious; }, LendReason::hot, true},
        {"critical heat", [](LendInputs& in) { in.thermal = Thermal::critical; }, LendReason::hot, true},
        {"memory warning", [](LendInputs& in) { in.memoryPressure = MemoryPressureLevel::warning; },
         LendReason::memory, false},
        {"memory critical", [](LendInputs& in) { in.memoryPressure = MemoryPressureLevel::critical; },
         LendReason::memory, true},
        {"own queue work", [](LendInputs& in) { in.ownQueueBusy = true; }, LendReason::ownWork, true},
        {"cpu exactly 35", [](LendInputs& in) { in.otherCPUPercent = 35.0; }, LendReason::free, false},
        {"cpu 35.01", [](LendInputs& in) { in.otherCPUPercent = 35.01; }, LendReason::busy, false},
        {"idle exactly the threshold", [](LendInputs& in) { in.idleSeconds = 300.0; }, LendReason::free, false},
        {"idle just below the threshold", [](LendInputs& in) { in.idleSeconds = 299.9; }, LendReason::inUse, false},
        {"threshold 0 minutes, owner typing",
         [](LendInputs& in) {
             // With a threshold of 0 minutes an idle time of 0 s already reaches it, so the state
             // is free. The job still has to go back, because an unlocked screen with less than 60
             // s of idle time means the owner is present.
             in.idleThresholdMinutes = 0;
             in.idleSeconds = 0;
         },
         LendReason::free, true},
        {"locked 59.9 s, idle 10 s",
         [](LendInputs& in) {
             // 59.9 s locked is just short of LendRule::lockedAway, so the idle time decides: 10 s
             // is below the 300 s threshold, hence inUse. The locked screen still keeps the job
             // from being given back.
             in.screenLocked = true;
             in.secondsSinceLock = 59.9;
             in.idleSeconds = 10;
         },
         LendReason::inUse, false},
        {"locked 60.0 s, idle 10 s",
         [](LendInputs& in) {
             // At exactly 60.0 s the lock alone counts as away, although 10 s of idle time is far
             // below 300 s.
             in.screenLocked = true;
             in.secondsSinceLock = 60.0;
             in.idleSeconds = 10;
         },
         LendReason::free, false},
        {"lock age ignored while unlocked",
         [](LendInputs& in) {
             // A lock age of 600 s would be ample on a locked screen, but ownerAway() leaves it
             // unlocked, so only the 10 s of idle time count.
             in.secondsSinceLock = 600;
             in.idleSeconds = 10;
         },
         LendReason::inUse, true},
        {"idle not a number counts as away",
         [](LendInputs& in) { in.idleSeconds = std::numeric_limits<double>::quiet_NaN(); }, LendReason::free, false},
        {"back 5 s ago at an unlocked screen, lending off",
         [](LendInputs& in) {
             // The reason is off, which by itself leaves a running job alone, as the "not allowed"
             // row shows. Here the 5 s of idle time at an unlocked screen force the job back.
             in.idleSeconds = 5;
             in.allowed = false;
         },
         LendReason::off, true},
        {"idle 59.9 s unlocked", [](LendInputs& in) { in.idleSeconds = 59.9; }, LendReason::inUse, true},
        {"idle 60 s unlocked", [](LendInputs& in) { in.idleSeconds = 60; }, LendReason::inUse, false},
        {"idle 5 s, screen still locked",
         [](LendInputs& in) {
             // Only the lock differs from an owner who is back: the same 5 s on an unlocked screen
             // would ask for the job back.
             in.idleSeconds = 5;
             in.screenLocked = true;
             in.secondsSinceLock = 5;
         },
         LendReason::inUse, false},
        {"busy cpu keeps a running job", [](LendInputs& in) { in.otherCPUPercent = 100; }, LendReason::busy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for each row, so no change leaks into the next one.
        LendInputs in = ownerAway();
        c.change(in);
        LendState state = LendRule::state(in);
        EXPECT_EQ(rawValue(state.reason), rawValue(c.reason));
        // The flag must agree with the reason: true for free and false for every other one.
        EXPECT_EQ(state.free, c.reason == LendReason::free);
        EXPECT_EQ(LendRule::mustGiveBack(in), c.giveBack);
    }
}

TEST(LendRule, TheFirstReasonInOrderWinsOverLaterOnes) {
    // Every item unfavourable: the order decides, not the number of problems.
    LendInputs worst;
    worst.idleSeconds = 0;
    worst.onAC = false;
    worst.lidOpen = false;
    worst.displayAssertion = true;
    worst.thermal = Thermal::critical;
    worst.memoryPressure = MemoryPressureLevel::critical;
    worst.otherCPUPercent = 100;
    worst.ownQueueBusy = true;
    // 60 minutes make a threshold of 3600 s, which the last rung of the ladder meets exactly.
    worst.idleThresholdMinutes = 60;
    worst.allowed = false;

    // Mending the items one by one in the rule's order reveals each next reason.
    const std::vector<std::pair<LendReason, std::function<void(LendInputs&)>>> ladder = {
        {LendReason::off, [](LendInputs& in) { in.allowed = true; }},
        {LendReason::onBattery, [](LendInputs& in) { in.onAC = true; }},
        {LendReason::lidClosed, [](LendInputs& in) { in.lidOpen = true; }},
        {LendReason::call, [](LendInputs& in) { in.displayAssertion = false; }},
        {LendReason::hot, [](LendInputs& in) { in.thermal = Thermal::nominal; }},
        {LendReason::memory, [](LendInputs& in) { in.memoryPressure = MemoryPressureLevel::normal; }},
        {LendReason::ownWork, [](LendInputs& in) { in.ownQueueBusy = false; }},
        {LendReason::busy, [](LendInputs& in) { in.otherCPUPercent = 0; }},
        {LendReason::inUse, [](LendInputs& in) { in.idleSeconds = 3600; }},
    };
    // The inputs carry over from rung to rung, so each mend stays in place for the following
    // checks.
    LendInputs in = worst;
    for (const auto& [reason, mend] : ladder) {
        // Checked before mending: the first pass sees off, then allows lending, and the second
        // pass sees onBattery. Swapping the two steps would shift each expectation by one.
        EXPECT_EQ(LendRule::state(in), (LendState{false, reason})) << rawValue(reason);
        mend(in);
    }
    EXPECT_EQ(LendRule::state(in), freeState);
}

TEST(LendRule, ReasonsKeepTheirWordsAndOrder) {
    std::vector<std::string> words;
    for (LendReason r : LendRule::allCases) words.emplace_back(rawValue(r));
    EXPECT_EQ(words, (std::vector<std::string>{"off", "onBattery", "lidClosed", "call", "hot", "memory", "ownWork",
                                               "busy", "inUse", "free"}));
    // Each word must convert back to the reason it came from.
    for (LendReason r : LendRule::allCases) EXPECT_EQ(lendReasonFrom(rawValue(r)), r);
    // Matching is case-sensitive, and a word that fits no reason gives no value instead of a
    // default.
    EXPECT_EQ(lendReasonFrom("Free"), std::nullopt);
    EXPECT_EQ(lendReasonFrom(""), std::nullopt);

    EXPECT_EQ(thermalFrom("serious"), Thermal::serious);
    // "hot" is a word of LendReason, not a thermal level.
    EXPECT_EQ(thermalFrom("hot"), std::nullopt);
    EXPECT_LT(Thermal::nominal, Thermal::fair);
    EXPECT_LT(Thermal::serious, Thermal::critical);
    EXPECT_EQ(memoryPressureLevelFrom("warning"), MemoryPressureLevel::warning);
    EXPECT_EQ(memoryPressureLevelFrom("urgent"), std::nullopt);
    EXPECT_EQ(LendRule::lockedAway, 60.0);
}

}  // namespace

}  // namespace lendRuleTest
