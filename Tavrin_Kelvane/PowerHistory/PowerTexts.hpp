#pragma once
// The texts the power history's glance and view share: energy with its unit, the titles
// and explanations of the measures, outage lines, the statistics line of a total and the
// rule for the whole-period estimate. Dates follow the process's locale and time zone
// unless a test gives others.

#include "Platform/Clock.hpp"
#include "VantorCore/Power/PowerMeasure.hpp"
#include "VantorCore/Power/PowerOutage.hpp"
#include "VantorCore/Power/PowerSummary.hpp"
#include "VantorCore/Readings/PowerPeriod.hpp"

#include <optional>
#include <string>

namespace PowerTexts {

// Where dates are written: an ICU locale name and time zone ("" for this process's).
struct Place {
    std::string locale;
    std::string timeZone;
};
// The locale every other text of the windows is written in (Qt's default) and this
// process's time zone.
Place currentPlace();
// The calendar power periods are cut in for this process: the windows' locale, whose
// first weekday starts a week, and this process's time zone.
PowerPeriod::Calendar currentCalendar();

// "4,2 Вт·ч", "1,23 кВт·ч": kilowatt-hours from 1 kWh up, watt-hours below.
std::string energyText(double kwh, const Place& place = currentPlace());
// "Нагрузка ИБП", "Сам Mac", "От зарядки".
std::string measureTitle(PowerMeasure measure);
// What the measure takes in, one sentence or two.
std::string measureExplanation(PowerMeasure measure);

// The time alone for a date on today's calendar day, else day, abbreviated month and time.
std::string outageTime(Date date, Date now, const Place& place = currentPlace());
// A duration in at most two units, short: days, hours and minutes from an hour up, else
// minutes and seconds; the whole seconds and " s" when that cannot be formatted.
std::string durationText(double seconds, const Place& place = currentPlace());
// The line of one outage: its start and, by its state, what followed.
std::string outageText(const PowerOutage& outage, Date now, const Place& place = currentPlace());
// A line of Russian words kept reading left to right as one piece where the place's
// language writes right to left (its dates and units then read the other way inside it);
// unchanged elsewhere.
std::string wordsInOrder(const std::string& line, const Place& place = currentPlace());

// The period's length (to − from) minus a minute is more than has elapsed: it still runs.
bool stillRunning(const PowerSummary& summary);
// "в среднем 42 Вт · пик 50 Вт · измерено 83 % прошедшего времени".
std::string powerStatsText(const PowerSummary& summary, const PowerSummary::Total& total);
// The estimate for the whole period shown under the main total: enough measured, and
// the period still running or less than 98 % of its passed time covered.
std::optional<double> shownEstimate(const PowerSummary& summary, const PowerSummary::Total& total);

// Whether the paired devices hear of power losses: absent without a registration with a
// push token; else whether one of them asked for power notices.
std::optional<bool> powerPushState();

}  // namespace PowerTexts
