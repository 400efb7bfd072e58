/*
 * Feeds PowerRule made-up readings of a UPS or of the machine's own battery at chosen seconds and
 * checks the notices it hands out and the state it keeps. Timeline holds the rule and passes it a
 * date and a separate clock reading on each tick. A notice handed out stays in `waiting` until a
 * test reports its fate through `delivered`, `failed` or `result`, and that report shapes what
 * later ticks return. So the order of tick, report and next tick matters in these tests. The last
 * two tests store the rule as JSON and carry on with the copy read back.
 */
#include "VantorCore/Power/PowerRule.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace powerRuleTest {
namespace {

using Kind = PowerEvent::Kind;

// Dates and clock readings of one timeline, both counted in seconds from its start.
Date at(double t) { return Clock::fromSecondsSince1970(1'800'000'000 + t); }

// The two flags after the percentage are opposites in these helpers: on battery and not charging
// here, the reverse in upsOnMains. A back notice copies the second one into its `charging`.
PowerReading upsOnBattery(int percent, std::optional<int> minutes = {}, std::optional<UPSShutdown> shutdown = {}) {
    return PowerReading{PowerReading::Kind::ups, "Rack", percent, true, false, minutes, shutdown};
}
PowerReading upsOnMains(int percent) { return PowerReading{PowerReading::Kind::ups, "Rack", percent, false, true, {}, {}}; }
PowerReading ownBattery(int percent, bool unplugged) {
    return PowerReading{PowerReading::Kind::battery, "BAT0", percent, unplugged, !unplugged, {}, {}};
}

// The rule on one timeline: the clock runs `clockAhead` seconds ahead of the dates, so a
// mix-up of the two shows.
struct Timeline {
    // `rule` has to stay the first member and `clockAhead` the second, because the tests that read
    // a stored rule back build a Timeline from a braced list in that order.
    PowerRule rule;
    // With 5000, tick(30) passes the date 30 s after the start but a clock reading of 5030.
    double clockAhead = 5000;
    std::optional<PowerEvent> tick(double t, const std::optional<PowerReading>& reading) {
        return rule.update(reading, at(t), clockAhead + t);
    }
    // Ticks every `step` seconds from `from` to `to` with the same reading; the notices
    // handed out.
    std::vector<PowerEvent> run(double from, double to, const std::optional<PowerReading>& reading, double step = 10) {
        std::vector<PowerEvent> out;
        for (double t = from; t <= to; t += step) {
            if (auto e = tick(t, reading)) out.push_back(*e);
        }
        return out;
    }
};

std::vector<Kind> kinds(const std::vector<PowerEvent>& events) {
    std::vector<Kind> out;
    for (const auto& e : events) out.push_back(e.kind);
    return out;
}

// An outage is declared once 30 s on battery have passed. Here the last battery reading comes at
// 29 s and the one at 30 s is already on mains, so the period closes undeclared.
TEST(PowerRule, TwentyNineSecondsOnBatteryTellNothing) {
    Timeline line;
    EXPECT_TRUE(line.run(0, 29, upsOnBattery(90), 1).empty());
    EXPECT_EQ(line.tick(30, upsOnMains(90)), std::nullopt);
    EXPECT_EQ(line.rule.onSince, std::nullopt);
    EXPECT_FALSE(line.rule.lost);
    // 100 is the resting value of `lowest`, so the 90 seen during the short period must not linger
    // into the next one.
    EXPECT_EQ(line.rule.lowest, 100);
    EXPECT_EQ(line.rule.waiting, std::nullopt);
}

TEST(PowerRule, AnOutageToldAndBack) {
    Timeline line;
    auto lost = line.run(0, 30, upsOnBattery(80));
    // The ticks at 0, 10 and 20 return nothing; only the one at 30 does. `since` is then the first
    // battery reading and `at` the moment of declaring.
    ASSERT_EQ(kinds(lost), std::vector<Kind>{Kind::lost});
    EXPECT_EQ(lost[0].percent, 80);
    EXPECT_EQ(lost[0].lowest, 80);
    EXPECT_EQ(lost[0].since, at(0));
    EXPECT_EQ(lost[0].at, at(30));
    EXPECT_EQ(lost[0].until, std::nullopt);
    // The report empties `waiting` and sets `told`, and `told` is what makes the later return a
    // back instead of a wasOut.
    line.rule.delivered(lost[0]);
    EXPECT_TRUE(line.rule.told);
    EXPECT_EQ(line.rule.waiting, std::nullopt);

    EXPECT_TRUE(line.run(40, 630, upsOnBattery(70)).empty());
    auto back = line.tick(640, upsOnMains(65));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, Kind::back);
    EXPECT_EQ(back->since, at(0));
    EXPECT_EQ(back->until, at(640));
    // The reading that ends the outage still counts towards the lowest charge: 65 comes from the
    // mains reading at 640, while the battery readings stopped at 70.
    EXPECT_EQ(back->lowest, 65);
    EXPECT_TRUE(back->charging);
    EXPECT_EQ(back->offSince, std::nullopt);
    EXPECT_EQ(line.rule.onSince, std::nullopt);
    EXPECT_FALSE(line.rule.lost);
}

TEST(PowerRule, AnOutageNobodyHeardOfWasOut) {
    Timeline line;
    auto lost = line.run(0, 30, upsOnBattery(80));
    ASSERT_EQ(lost.size(), 1u);
    // Nobody received the lost notice, so the return is told as one wasOut that covers the whole
    // outage. It goes out 10 s after the failure and does not sit out the 60 s retry gap.
    line.rule.failed(lost[0]);
    EXPECT_FALSE(line.rule.told);
    auto wasOut = line.tick(40, upsOnMains(80));
    ASSERT_TRUE(wasOut);
    EXPECT_EQ(wasOut->kind, Kind::wasOut);
}

TEST(PowerRule, AReturnWaitsForTheOutageNoticeInFlightAndTurnsIntoBack) {
    Timeline line;
    auto lost = line.run(0, 30, upsOnBattery(80));
    ASSERT_EQ(lost.size(), 1u);
    // Mains back while the lost notice is still being sent: the return waits.
    EXPECT_EQ(line.tick(40, upsOnMains(80)), std::nullopt);
    // The return has already replaced the lost notice in `waiting`, as wasOut for now, but it is
    // held back while the fate of the lost notice is unknown.
    ASSERT_TRUE(line.rule.waiting);
    EXPECT_EQ(line.rule.waiting->kind, Kind::wasOut);
    EXPECT_EQ(line.tick(50, upsOnMains(80)), std::nullopt);
    // Its delivery is reported only now: the owner was told, so it is back, at once.
    line.rule.delivered(lost[0]);
    auto back = line.tick(60, upsOnMains(80));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, Kind::back);
    EXPECT_EQ(back->since, at(0));
    // The count starts anew with the changed notice: the hand-out of lost at 30 is not included.
    EXPECT_EQ(line.rule.tries, 1);
}

// Each case lists readings by second and the notices expected from them. The jump from 0 to 30
// does not restart the period, because no tick in between reports the UPS missing.
TEST(PowerRule, LowOnceAndShutdownThresholds) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, PowerReading>> readings;
        std::vector<std::pair<double, Kind>> notices;
    };
    // The three fields are the charge in percent, the minutes left, and the minutes spent on UPS
    // power. Each constant sets one of them, so a case exercises a single threshold.
    UPSShutdown at50{50, {}, {}};
    UPSShutdown after5{{}, {}, 5};
    UPSShutdown remain8{{}, 8, {}};
    // Low comes at 30 % or at 10 minutes left, whichever is reached first, and once per outage.
    // With remain8, 9 minutes left at 40 s gives low and 8 at 50 s gives shutdown; with after5,
    // 290 s is still too short and 300 s is exactly five minutes.
    const Case cases[] = {
        {"low once at 30 %",
         {{0, upsOnBattery(60)}, {30, upsOnBattery(60)}, {40, upsOnBattery(31)}, {50, upsOnBattery(30)}, {60, upsOnBattery(10)}},
         {{30, Kind::lost}, {50, Kind::low}}},
        {"low at 10 minutes left",
         {{0, upsOnBattery(90, 40)}, {30, upsOnBattery(90, 40)}, {40, upsOnBattery(90, 11)}, {50, upsOnBattery(90, 10)},
          {60, upsOnBattery(20, 2)}},
         {{30, Kind::lost}, {50, Kind::low}}},
        {"declared low: no low after", {{0, upsOnBattery(25)}, {30, upsOnBattery(25)}, {40, upsOnBattery(5)}}, {{30, Kind::lost}}},
        {"at the threshold from the start: shutdown after 30 s, no lost",
         {{0, upsOnBattery(40, {}, at50)}, {20, upsOnBattery(40, {}, at50)}, {30, upsOnBattery(40, {}, at50)},
          {40, upsOnBattery(10, {}, at50)}},
         {{30, Kind::shutdown}}},
        {"shutdown follows lost, and no low after it",
         {{0, upsOnBattery(60, {}, at50)}, {30, upsOnBattery(60, {}, at50)}, {40, upsOnBattery(50, {}, at50)},
          {50, upsOnBattery(20, {}, at50)}},
         {{30, Kind::lost}, {40, Kind::shutdown}}},
        {"after 5 minutes on UPS power",
         {{0, upsOnBattery(90, {}, after5)}, {30, upsOnBattery(90, {}, after5)}, {290, upsOnBattery(90, {}, after5)},
          {300, upsOnBattery(90, {}, after5)}},
         {{30, Kind::lost}, {300, Kind::shutdown}}},
        {"minutes left at the threshold",
         {{0, upsOnBattery(90, 20, remain8)}, {30, upsOnBattery(90, 20, remain8)}, {40, upsOnBattery(90, 9, remain8)},
          {50, upsOnBattery(90, 8, remain8)}},
         {{30, Kind::lost}, {40, Kind::low}, {50, Kind::shutdown}}},
    };
    for (const Case& c : cases) {
        Timeline line;
        std::vector<std::pair<double, Kind>> told;
        for (const auto& [t, reading] : c.readings) {
            if (auto e = line.tick(t, reading)) {
                told.emplace_back(t, e->kind);
                // An unreported notice can hold back the one that follows it, so each is reported
                // before the next reading goes in.
                line.rule.delivered(*e);
            }
        }
        EXPECT_EQ(told, c.notices) << c.what;
    }
}

TEST(PowerRule, TheLostNoticeFollowsTheOutageWhileItWaits) {
    Timeline line;
    line.run(0, 20, upsOnBattery(80));
    auto first = line.tick(30, upsOnBattery(80, 50));
    ASSERT_TRUE(first);
    line.rule.failed(*first);
    // Only 10 s after the failed hand-out no retry is due, yet the tick refreshes the waiting
    // notice with the present charge and minutes. Its `at` keeps the moment the outage was
    // declared.
    line.tick(40, upsOnBattery(70, 40));
    ASSERT_TRUE(line.rule.waiting);
    EXPECT_EQ(line.rule.waiting->percent, 70);
    EXPECT_EQ(line.rule.waiting->minutesLeft, 40);
    EXPECT_EQ(line.rule.waiting->lowest, 70);
    EXPECT_EQ(line.rule.waiting->at, at(30));
    // 60 s after the first hand-out the notice is due again. It carries the current 75 %, while
    // `lowest` holds on to the 70 seen at 40 s.
    auto again = line.tick(90, upsOnBattery(75, 45));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->percent, 75);
    EXPECT_EQ(again->lowest, 70);
}

TEST(PowerRule, OffSinceWhenTheLastOnBatteryReadingIsMoreThan120SecondsOld) {
    // The last battery reading is at 30, so the gaps put the return at 630, 150 and 151. Exactly
    // 120 s still counts as continuous; from 121 s on, `offSince` names the date of that last
    // reading.
    for (auto [gap, off] : std::initializer_list<std::pair<double, bool>>{{600, true}, {120, false}, {121, true}}) {
        Timeline line;
        auto lost = line.run(0, 30, upsOnBattery(80));
        line.rule.delivered(lost.at(0));
        auto back = line.tick(30 + gap, upsOnMains(80));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->offSince, off ? std::optional<Date>(at(30)) : std::nullopt) << gap;
    }
}

TEST(PowerRule, AGapOfMoreThan15SecondsRestartsAnUndeclaredPeriod) {
    for (auto [gap, restarts] : std::initializer_list<std::pair<double, bool>>{{15, false}, {16, true}}) {
        Timeline line;
        line.run(0, 20, upsOnBattery(80));
        // Empty readings mark the UPS as missing. With a gap of 15 it returns at 35 and the period
        // from 0 goes on; with 16 it returns at 36 and a new period begins there.
        line.tick(21, {});
        line.tick(20 + gap - 1, {});
        std::vector<PowerEvent> told;
        // In the 15 s case this very tick declares the outage, 35 s after its start, so its notice
        // has to be kept before the next run. In the 16 s case lost comes at 66, 30 s after the
        // restart at 36.
        if (auto e = line.tick(20 + gap, upsOnBattery(80))) told.push_back(*e);
        EXPECT_EQ(line.rule.onSince, at(restarts ? 20 + gap : 0)) << gap;
        auto more = line.run(30 + gap, 60 + gap, upsOnBattery(80));
        told.insert(told.end(), more.begin(), more.end());
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told[0].kind, Kind::lost);
        EXPECT_EQ(told[0].since, at(restarts ? 20 + gap : 0)) << gap;
        EXPECT_EQ(told[0].at, at(restarts ? 50 + gap : 35)) << gap;
    }
    // The own battery standing in while the UPS is away counts as absence too.
    Timeline line;
    line.run(0, 20, upsOnBattery(80));
    line.run(25, 50, ownBattery(90, false));
    line.tick(55, upsOnBattery(80));
    EXPECT_EQ(line.rule.onSince, at(55));
}

TEST(PowerRule, AUpsGoneFor600SecondsForgetsTheOutageSilently) {
    Timeline line;
    auto lost = line.run(0, 30, upsOnBattery(40));
    ASSERT_EQ(lost.size(), 1u);
    line.rule.failed(lost[0]);
    line.tick(40, {});
    // The 600 s count from the first tick without the UPS, at 40, and not from its last reading at
    // 30: at 639 the outage still stands although that reading is 609 s old.
    line.tick(639, {});
    EXPECT_TRUE(line.rule.lost);
    EXPECT_EQ(line.tick(640, {}), std::nullopt);
    EXPECT_FALSE(line.rule.lost);
    EXPECT_EQ(line.rule.onSince, std::nullopt);
    EXPECT_EQ(line.rule.waiting, std::nullopt);
    // With the outage forgotten, a UPS back on mains has nothing to report, not even a wasOut.
    EXPECT_EQ(line.tick(650, upsOnMains(90)), std::nullopt);
}

TEST(PowerRule, TheOwnBatteryTellsOncePerDischarge) {
    Timeline line;
    std::vector<std::pair<double, Kind>> told;
    auto feed = [&](double t, int percent, bool unplugged) {
        if (auto e = line.tick(t, ownBattery(percent, unplugged))) {
            told.emplace_back(t, e->kind);
            // A battery notice describes its own reading: `since` is the tick that crossed the
            // level, not the start of the discharge.
            EXPECT_EQ(e->lowest, percent);
            EXPECT_EQ(e->since, at(t));
            EXPECT_EQ(e->shutdownPercent, std::nullopt);
            line.rule.delivered(*e);
        }
    };
    int t = 0;
    // The level is 20 %, reached at 50 s; 19 at 60 s tells nothing more. The climb to 25 by 80 s
    // arms the rule again, so 20 at 100 s tells once more, and so does unplugging at 120 s after
    // the charger was in at 110 s.
    for (int p : {26, 25, 24, 21, 20, 19, 24}) feed(t += 10, p, true);
    feed(t += 10, 25, true);
    for (int p : {22, 20}) feed(t += 10, p, true);
    feed(t += 10, 20, false);
    feed(t += 10, 20, true);
    EXPECT_EQ(told, (std::vector<std::pair<double, Kind>>{{50, Kind::batteryLow}, {100, Kind::batteryLow}, {120, Kind::batteryLow}}));

    // Plugging in drops a batteryLow still waiting.
    Timeline other;
    // The own battery has no 30 s wait: a first reading already below the level is told at once.
    auto e = other.tick(0, ownBattery(15, true));
    ASSERT_TRUE(e);
    other.rule.failed(*e);
    other.tick(10, ownBattery(15, false));
    EXPECT_EQ(other.rule.waiting, std::nullopt);
}

TEST(PowerRule, AFailingNoticeIsRetriedOnScheduleAndDroppedAfterADay) {
    Timeline line;
    std::vector<double> handedOut;
    // The loop runs 100 s past a full day so that the drop of the notice falls inside it. The
    // battery stays at 15 % and unplugged, and no new notice may start afterwards.
    for (double t = 0; t <= 86500; t += 10) {
        if (auto e = line.tick(t, ownBattery(15, true))) {
            handedOut.push_back(t);
            line.rule.failed(*e);
        }
    }
    // The gaps between tries are 60 s three times, then 120, 300, 300 and 600 s, and 900 s from
    // there on. The last try within the day falls at 86100.
    std::vector<double> expected{0, 60, 120, 180, 300, 600, 900, 1500, 2400};
    for (double t = 3300; t <= 86400; t += 900) expected.push_back(t);
    EXPECT_EQ(handedOut, expected);
    EXPECT_EQ(line.rule.waiting, std::nullopt);
}

TEST(PowerRule, APartialDeliveryTellsTheOutageAndRemembersWhoGotIt) {
    Timeline line;
    auto lost = line.run(0, 30, upsOnBattery(80));
    ASSERT_EQ(lost.size(), 1u);
    // The names are the receivers reached by this try, and true keeps the notice waiting for
    // another one. One receiver is enough to set `told`.
    line.rule.result(lost[0], {"phone"}, true);
    EXPECT_TRUE(line.rule.told);
    EXPECT_EQ(line.rule.reached, (std::set<std::string>{"phone"}));
    auto again = line.run(40, 90, upsOnBattery(80));
    ASSERT_EQ(again.size(), 1u);
    line.rule.result(again[0], {"tablet"}, true);
    EXPECT_EQ(line.rule.reached, (std::set<std::string>{"phone", "tablet"}));
    // False ends the tries even though this one reached nobody; the receivers gathered earlier
    // stay in `reached`.
    line.rule.result(again[0], {}, false);
    EXPECT_EQ(line.rule.waiting, std::nullopt);
    // A report for a notice no longer waiting changes nothing else.
    line.rule.result(again[0], {"watch"}, true);
    EXPECT_EQ(line.rule.reached, (std::set<std::string>{"phone", "tablet"}));
}

TEST(PowerRule, TheDocument) {
    Timeline line;
    auto lost = line.run(0, 30, upsOnBattery(80, 25, UPSShutdown{20, {}, {}}));
    ASSERT_EQ(lost.size(), 1u);
    line.rule.result(lost[0], {"phone"}, true);
    // The store form sorts its keys and leaves out empty optionals, so `until` and `offSince` are
    // missing from the waiting notice. The clock readings are left out as well.
    std::string text = *Json::toJson(line.rule, Json::Form::store);
    EXPECT_EQ(text,
              R"({"batteryTold":false,"down":false,"lastOnBattery":"2027-01-15T08:00:30Z","lastTry":"2027-01-15T08:00:30Z",)"
              R"("lost":true,"low":false,"lowest":80,"onSince":"2027-01-15T08:00:00Z","reached":["phone"],"told":true,"tries":1,)"
              R"("waiting":{"at":"2027-01-15T08:00:30Z","charging":false,"kind":"lost","lowest":80,"minutesLeft":25,"percent":80,)"
              R"("shutdownPercent":20,"since":"2027-01-15T08:00:00Z"},"waitingSince":"2027-01-15T08:00:30Z"})");
    PowerRule read = Json::fromJsonOrThrow<PowerRule>(text, Json::Form::store);
    EXPECT_EQ(read.waiting, line.rule.waiting);
    EXPECT_EQ(read.reached, line.rule.reached);
    EXPECT_EQ(read.onClock, std::nullopt);
    EXPECT_EQ(read.lastRead, std::nullopt);
    EXPECT_EQ(read.tryClock, std::nullopt);
    EXPECT_NE(read, line.rule);  // the clock readings are not stored

    // Read back, the rule measures in wall-clock time until it sets its clock again: the
    // next hand-out 60 s after the last by the dates, whatever the clock says.
    Timeline restarted{read, -1e6};
    EXPECT_EQ(restarted.tick(89, upsOnBattery(80)), std::nullopt);
    EXPECT_TRUE(restarted.tick(90, upsOnBattery(80)));

    // `lowest` is required and its absence makes the whole document unreadable, while the dates,
    // `reached` and `tries` may be missing and take their defaults.
    EXPECT_EQ(Json::fromJson<PowerRule>(R"({"lost":false,"low":false,"down":false,"batteryTold":false,"told":false})",
                                        Json::Form::store),
              std::nullopt);
    auto bare = Json::fromJson<PowerRule>(R"({"lowest":100,"lost":false,"low":false,"down":false,"batteryTold":false,"told":false})",
                                          Json::Form::store);
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, PowerRule{});
}

TEST(PowerRule, AnOpenPeriodReadBackCountsOnTheWallClock) {
    Timeline line;
    line.run(0, 20, upsOnBattery(80));
    PowerRule read = Json::fromJsonOrThrow<PowerRule>(*Json::toJson(line.rule, Json::Form::store), Json::Form::store);
    // The period is open since 0 but not yet declared when it is stored. Had reading it back
    // started a new one, nothing would come at 30.
    Timeline restarted{read, 1e6};
    EXPECT_EQ(restarted.tick(29, upsOnBattery(80)), std::nullopt);
    auto lost = restarted.tick(30, upsOnBattery(80));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->since, at(0));
}

}  // namespace
}  // namespace powerRuleTest
