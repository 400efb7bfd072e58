/*
 * Checks the exact wording, rounding and text direction marks of the power history texts. The text
 * tests build plain outage and summary values with two helpers and pass in the moment and the
 * place, so neither the wall clock nor the machine's time zone affects them. The push test reads
 * global state instead: it points the paired-device store at a temporary folder before saving
 * devices, and lifts that override at its end.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerTexts.hpp"

#include "Tavrin_Kelvane/PowerHistory/PowerViewFixture.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"

#include <gtest/gtest.h>

namespace powerTextsTest {
namespace {

using namespace powerViewFixture;

TEST(PowerTexts, EnergyInRussianWithItsUnit) {
    const std::pair<double, const char*> cases[] = {
        {0.0042, "4,2 Вт·ч"}, {0.05, "50 Вт·ч"},     {0, "0,0 Вт·ч"},         {1.234, "1,23 кВт·ч"},
        {12.34, "12,3 кВт·ч"}, {123.4, "123 кВт·ч"}, {12345.6, "12346 кВт·ч"},
    };
    for (const auto& [kwh, text] : cases) EXPECT_EQ(PowerTexts::energyText(kwh, russian), text) << kwh;
}

// An empty end means the outage is still open, and offFrom is the moment the Mac stopped
// answering. The lowest charge is fixed here, which is where the 63 % in every expected line comes
// from.
PowerOutage outage(Date start, std::optional<Date> end, Date lastSeen, std::optional<Date> offFrom = std::nullopt) {
    PowerOutage o;
    o.start = start;
    o.end = end;
    o.ups = "Eaton 5E";
    o.startPercent = 100;
    o.lowest = 63;
    o.lastSeen = lastSeen;
    o.offFrom = offFrom;
    return o;
}

TEST(PowerTexts, OutageLinesByState) {
    const Date now = at("2026-03-10T13:00:00Z");  // 14:00 in Berlin
    const Date start = at("2026-03-10T10:00:00Z");
    const std::string b = "\u2068" "11:00" "\u2069";
    // Durations stand isolated and the lowest charge reads left to right, so that a
    // Hebrew date or duration cannot turn the line around.
    const auto d = [](const char* duration) { return std::string("\u2068") + duration + "\u2069"; };
    const std::string low = "\u2066" "63 %" "\u2069";
    struct Case {
        const char* name;
        PowerOutage outage;
        std::string line;
    };
    // An open outage counts as silent once it was last seen more than 600 s ago: at 601 s that is
    // 12:49:59 UTC, shown as 13:49 in Berlin with the seconds cut. The 109,200 s outage is 1 day 6
    // h 20 min and loses its minutes; an end before the start reads as 0 s. A start on another day
    // carries its date. With offFrom set, two clock times replace the duration.
    const Case cases[] = {
        {"openAndSilentFor601Seconds", outage(start, std::nullopt, plus(now, -601)),
         b + " · после \u2068" "13:49" "\u2069 данных нет · минимум " + low},
        {"openAndSeen600SecondsAgo", outage(start, std::nullopt, plus(now, -600)), b + " · сейчас от ИБП, " + low},
        {"fortyFiveMinutesTenSeconds", outage(start, plus(start, 2710), start), b + " · " + d("45 мин 10 с") + " · минимум " + low},
        {"twoHoursFiveMinutes", outage(start, plus(start, 7500), start), b + " · " + d("2 ч 5 мин") + " · минимум " + low},
        {"thirtyHoursTwentyMinutes", outage(plus(start, -86'400), plus(start, 22'800), start),
         "\u2068" "9 мар., 11:00" "\u2069 · " + d("1 дн. 6 ч") + " · минимум " + low},
        {"anEndBeforeItsStart", outage(start, plus(start, -5), start), b + " · " + d("0 с") + " · минимум " + low},
        {"offThenBack", outage(start, plus(start, 3600), plus(start, 600), plus(start, 600)),
         b + " · с \u2068" "11:10" "\u2069 Mac не отвечал, снова с \u2068" "12:00" "\u2069 · минимум " + low},
    };
    for (const Case& c : cases) EXPECT_EQ(PowerTexts::outageText(c.outage, now, russian), c.line) << c.name;
}

// In Hebrew the dates and units are Hebrew inside a Russian line: the whole line is one
// left-to-right isolate, so that a right-to-left window neither reverses its pieces nor
// throws its separators to the far end. Other languages get the line as it is.
TEST(PowerTexts, OutageLinesReadLeftToRightAsOnePieceInHebrew) {
    const PowerTexts::Place hebrew{"he_IL", "Europe/Berlin"};
    const PowerTexts::Place english{"en_US", "Europe/Berlin"};
    const Date now = at("2026-03-10T13:00:00Z");
    const Date start = at("2026-03-09T10:00:00Z");
    const auto iso = [](const std::string& piece) { return "\u2068" + piece + "\u2069"; };
    const std::string low = "\u2066" "63 %" "\u2069";
    const PowerOutage ended = outage(start, plus(start, 270), start);
    // The expected pieces come from PowerTexts itself, so the line checks cover how pieces are
    // joined and isolated, not how the locale spells them. The search for the month's name makes
    // sure the date really is in Hebrew.
    const std::string date = PowerTexts::outageTime(start, now, hebrew);
    EXPECT_NE(date.find("\u05de\u05e8\u05e5"), std::string::npos) << date;  // מרץ, March in Hebrew
    EXPECT_EQ(PowerTexts::outageText(ended, now, hebrew),
              "\u2066" + iso(date) + " · " + iso(PowerTexts::durationText(270, hebrew)) + " · минимум " + low + "\u2069");
    const PowerOutage offThenBack = outage(start, plus(start, 3600), plus(start, 600), plus(start, 600));
    EXPECT_EQ(PowerTexts::outageText(offThenBack, now, hebrew),
              "\u2066" + iso(date) + " · с " + iso(PowerTexts::outageTime(plus(start, 600), now, hebrew)) + " Mac не отвечал, снова с " +
                  iso(PowerTexts::outageTime(plus(start, 3600), now, hebrew)) + " · минимум " + low + "\u2069");
    EXPECT_EQ(PowerTexts::wordsInOrder("Последнее отключение", hebrew), "\u2066" "Последнее отключение" "\u2069");
    for (const PowerTexts::Place& place : {russian, english})
        EXPECT_EQ(PowerTexts::outageText(ended, now, place),
                  iso(PowerTexts::outageTime(start, now, place)) + " · " + iso(PowerTexts::durationText(270, place)) + " · минимум " + low)
            << place.locale;
}

// Both figures are in seconds: elapsed is how much of the period has passed, covered how much of
// it was measured. Today's 14 of 24 hours makes a period that still runs.
PowerSummary summaryOf(const char* from, const char* to, double elapsed, double covered) {
    PowerSummary s;
    s.from = at(from);
    s.to = at(to);
    s.elapsed = elapsed;
    s.covered = covered;
    return s;
}

TEST(PowerTexts, StatisticsAndEstimateFollowWhetherThePeriodStillRuns) {
    // Today until 14:00 of a day from midnight, 8 of 14 hours measured.
    PowerSummary today = summaryOf("2026-03-09T23:00:00Z", "2026-03-10T23:00:00Z", 14 * 3600, 8 * 3600);
    // The estimate spreads the average over the whole period: 42.5 W for 24 h is 1.02 kWh, while
    // scaling 0.336 kWh up from 8 h would give 1.008. In the text 42.5 rounds to 43, 61.49 to 61,
    // and 8 of 14 hours to 57 %.
    const PowerSummary::Total mac{PowerMeasure::mac, 0.336, 8 * 3600, 42.5, 61.49, false};
    EXPECT_EQ(PowerTexts::powerStatsText(today, mac), "в среднем 43 Вт · пик 61 Вт · измерено 57 % прошедшего времени");
    ASSERT_TRUE(PowerTexts::shownEstimate(today, mac));
    EXPECT_DOUBLE_EQ(*PowerTexts::shownEstimate(today, mac), 1.02);

    // Yesterday, whole: 98 % covered shows no estimate, 97 % does.
    PowerSummary yesterday = summaryOf("2026-03-08T23:00:00Z", "2026-03-09T23:00:00Z", 86'400, 0.98 * 86'400);
    PowerSummary::Total measured = mac;
    measured.seconds = 0.98 * 86'400;
    EXPECT_EQ(PowerTexts::powerStatsText(yesterday, measured), "в среднем 43 Вт · пик 61 Вт · измерено 98 % времени периода");
    EXPECT_FALSE(PowerTexts::shownEstimate(yesterday, measured));
    // Only the summary changes here while the total keeps its 98 %, so the summary's covered time
    // decides whether the estimate shows.
    yesterday.covered = 0.97 * 86'400;
    EXPECT_TRUE(PowerTexts::shownEstimate(yesterday, measured));

    // Too little measured of a running week: no estimate.
    PowerSummary week = summaryOf("2026-03-08T23:00:00Z", "2026-03-15T23:00:00Z", 86'400, 5 * 3600);
    PowerSummary::Total little = mac;
    little.seconds = 5 * 3600;
    // Without an average the line begins at the peak. The share is taken of the time passed, not
    // of the week: 5 of 24 hours is 21 %.
    little.averageW.reset();
    EXPECT_FALSE(PowerTexts::shownEstimate(week, little));
    EXPECT_EQ(PowerTexts::powerStatsText(week, little), "пик 61 Вт · измерено 21 % прошедшего времени");
}

// The phone notice follows the registrations with a token of the devices paired now.
TEST(PowerTexts, APhoneHearsOfPowerLossesWhenOneRegistrationAsks) {
    TestFolder remote;
    RemoteIdentity::setFolderOverride(remote.path());
    const RemoteIdentity::Device phone{"iPhone", {std::string(32, 'p')}, Clock::now(), std::nullopt};
    const RemoteIdentity::Device pad{"iPad", {std::string(32, 'q')}, Clock::now(), std::nullopt};
    RemoteIdentity::saveDevices({phone, pad});
    const auto registration = [](std::string token, std::optional<bool> power) {
        RemotePushRegistration r;
        r.token = std::move(token);
        r.environment = "production";
        r.power = power;
        return r;
    };
    // The answer has three states: empty while no paired device has a token, false when one has
    // but none asks, true as soon as one asks. An unset power switch counts as not asking, and the
    // pad's true is enough while the phone's stays unset.
    EXPECT_EQ(PowerTexts::powerPushState(), std::nullopt);
    PushNotifier::registerDevice(registration("", true), phone.id());  // no token: no pushes at all
    EXPECT_EQ(PowerTexts::powerPushState(), std::nullopt);
    PushNotifier::registerDevice(registration("00aa", std::nullopt), phone.id());
    EXPECT_EQ(PowerTexts::powerPushState(), false);
    PushNotifier::registerDevice(registration("00bb", true), pad.id());
    EXPECT_EQ(PowerTexts::powerPushState(), true);
    RemoteIdentity::setFolderOverride(std::nullopt);
}

}  // namespace
}  // namespace powerTextsTest
