/*
 * Turns the chosen period into an interval, reads the power summary of that interval and of the
 * current day from the history folder, and announces both with one changed(). reload() does the
 * reading on a pool thread and load() on the calling one, and both replace the stored summaries
 * before they signal. The pool thread works on copies only, so the model's members are touched by
 * the thread that owns it, and a counter raised by each reload() decides which result may still be
 * stored. Titles are worked out on demand from the same period and calendar through ICU.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryModel.hpp"

#include "VantorCore/Power/PowerHistory.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace powerHistoryModelFile {
namespace {

constexpr double hourStep = 3600;
// Seconds in 5 years of 365 days: 5 * 365 * 86,400 = 157,680,000. Leap days are not counted.
constexpr double fiveYears = 157'680'000;
// One flag for the whole process, shared by all models; atomic, so any thread may read or set it.
std::atomic<bool> rendering{false};

PowerPeriod currentDay() {
    PowerPeriod p;
    p.kind = PowerPeriod::Kind::day;
    p.offset = 0;
    return p;
}

// Writes a date in the calendar's language and time zone. The skeleton only names the wanted
// fields; ICU picks their order and punctuation for the locale, so "dMMM" may put the month first.
// An ICU failure gives an empty string.
std::string periodText(Date date, const char* skeleton, const PowerPeriod::Calendar& calendar) {
    const icu::Locale locale = icu::Locale::createFromName(calendar.locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return "";
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return "";
    // For a name it does not know, ICU returns a placeholder zone rather than null. That one is
    // swapped for the system's default zone, since it would otherwise write dates as GMT.
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
    if (*zone == icu::TimeZone::getUnknown()) {
        delete zone;
        zone = icu::TimeZone::createDefault();
    }
    // The format takes ownership of the zone here, so it must not be deleted afterwards.
    format.adoptTimeZone(zone);
    icu::UnicodeString text;
    // ICU counts in milliseconds, the clock in seconds.
    format.format(Clock::secondsSince1970(date) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace
}  // namespace powerHistoryModelFile

using namespace powerHistoryModelFile;

PowerHistoryModel::PowerHistoryModel(QObject* parent) : QObject(parent), period_(PowerPeriod::initial(Clock::now())) {}

bool PowerHistoryModel::renderingScreenshots() { return rendering.load(); }
void PowerHistoryModel::setRenderingScreenshots(bool value) { rendering.store(value); }

void PowerHistoryModel::setPeriod(const PowerPeriod& period) {
    if (period == period_) return;
    period_ = period;
    reload();
}

// An empty zone name is passed on as no zone at all, not as an empty name.
std::optional<std::string> PowerHistoryModel::zone() const {
    if (calendar.timeZone.empty()) return std::nullopt;
    return calendar.timeZone;
}

// Static, with all it needs handed in, so it can run on a pool thread without reaching into the
// model. Both summaries are cut at the same moment.
PowerHistoryModel::Read PowerHistoryModel::readAt(const PowerPeriod::Interval& interval, Date moment,
                                                  const PowerPeriod::Calendar& calendar,
                                                  const std::optional<std::string>& zone) {
    const std::filesystem::path folder = PowerHistory::defaultDirectory();
    Read r;
    r.summary = PowerSummary::read(interval.from, interval.to, interval.step, zone, moment, folder);
    const PowerPeriod::Interval day = currentDay().interval(moment, calendar);
    r.today = PowerSummary::read(day.from, day.to, hourStep, zone, moment, folder);
    return r;
}

void PowerHistoryModel::reload() {
    // Numbers this request. If a second call comes before the first has finished, the counter goes
    // from 1 to 2, and the first result, still carrying 1, is dropped when it arrives.
    const std::int64_t generation = ++loading_;
    const PowerPeriod::Interval interval = period_.interval(now(), calendar);
    const Date moment = now();
    QPointer<PowerHistoryModel> self(this);
    // Copied before the work starts, because the calendar is a public member that may change while
    // the pool thread reads.
    const PowerPeriod::Calendar cal = calendar;
    const std::optional<std::string> z = zone();
    QThreadPool::globalInstance()->start([self, interval, moment, cal, z, generation] {
        // Held by a shared pointer so that the queued lambda, which is const, can still move the
        // summaries out of it.
        auto result = std::make_shared<Read>(readAt(interval, moment, cal, z));
        // Handed to the application, which outlives the pool's work: the model may go while
        // this runs, so it is looked for on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, result, generation] {
                // The order matters: the counter may be read only once the model is known to
                // exist.
                if (!self || generation != self->loading_) return;
                self->summary_ = std::move(result->summary);
                self->today_ = std::move(result->today);
                Q_EMIT self->changed();
            },
            Qt::QueuedConnection);
    });
}

void PowerHistoryModel::load() {
    const std::filesystem::path folder = PowerHistory::defaultDirectory();
    const PowerPeriod::Interval interval = period_.interval(now(), calendar);
    summary_ = PowerSummary::read(interval.from, interval.to, interval.step, zone(), now(), folder);
    const PowerPeriod::Interval day = currentDay().interval(now(), calendar);
    today_ = PowerSummary::read(day.from, day.to, hourStep, zone(), now(), folder);
    Q_EMIT changed();
}

std::string PowerHistoryModel::title() const {
    const PowerPeriod::Interval interval = period_.interval(now(), calendar);
    // The interval's end is the first moment after it, so one second less falls on the last day
    // shown: an end at midnight of the 8th gives 23:59:59 on the 7th.
    const Date lastDay = interval.to - std::chrono::seconds(1);
    switch (period_.kind) {
    case PowerPeriod::Kind::day:
        // Only offsets 0 and -1 have words of their own; from -2 on the weekday and date are
        // written.
        if (period_.offset == 0) return "Сегодня";
        if (period_.offset == -1) return "Вчера";
        return periodText(interval.from, "EEEEdMMMM", calendar);
    case PowerPeriod::Kind::week:
        return periodText(interval.from, "dMMM", calendar) + " – " + periodText(lastDay, "dMMM", calendar);
    case PowerPeriod::Kind::month:
        return periodText(interval.from, "yMMMM", calendar);
    case PowerPeriod::Kind::custom:
        return periodText(interval.from, "yMMMd", calendar) + " – " + periodText(lastDay, "yMMMd", calendar);
    }
    return "";
}

// Taking the last element as the latest relies on outages() listing them oldest first. The window
// reaches a minute past the current moment.
std::optional<PowerOutage> PowerHistoryModel::lastOutage() const {
    const Date at = now();
    const std::vector<PowerOutage> all =
        PowerHistory::outages(at - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(fiveYears)),
                              at + std::chrono::seconds(60), at, PowerHistory::defaultDirectory());
    if (all.empty()) return std::nullopt;
    return all.back();
}
