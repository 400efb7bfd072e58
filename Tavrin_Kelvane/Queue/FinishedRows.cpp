/*
 * Turns records of finished jobs into display rows. rows passes the leading records to row one by
 * one; row looks up symbol and tint in the outcomes table and builds the detail line from
 * outcomeWord, the run and wait times, endText and the runner's name. The caller supplies the
 * current time and locale, so equal input in the same time zone gives equal rows.
 */
#include "Tavrin_Kelvane/Queue/FinishedRows.hpp"

#include "TavrinDesign/ShortTime.hpp"
#include "Tavrin_Kelvane/Queue/QueueTexts.hpp"

#include <QDateTime>

namespace FinishedRows {

namespace {

using Result = QueueRecord::Result;

// symbol and word view string literals, so a Row can keep the symbol without copying it.
struct Outcome {
    Result result;
    std::string_view symbol;
    Tint tint;
    std::string_view word;  // "ошибка " is followed by the status
};

// The lookup goes by the result field, but the failed entry must stay second because outcomeOf
// falls back to index 1.
constexpr Outcome outcomes[] = {
    {Result::done, "checkmark.circle", Tint::green, "готово"},
    {Result::failed, "exclamationmark.triangle", Tint::orange, "ошибка "},
    {Result::removed, "xmark.circle", Tint::secondary, "убрана вами"},
    {Result::gaveUp, "clock.badge.xmark", Tint::secondary, "не дождалась"},
    {Result::timedOut, "timer", Tint::orange, "остановлена по лимиту времени"},
    {Result::stoppedSilent, "zzz", Tint::orange, "остановлена: молчала, пока её ждали"},
    {Result::simulatorDown, "iphone.slash", Tint::orange, "остановлена: симуляторы не отвечали"},
};

const Outcome& outcomeOf(Result result) {
    for (const Outcome& o : outcomes) {
        if (o.result == result) return o;
    }
    return outcomes[1];
}

// Qt takes milliseconds and yields local time, which is what makes the day comparison in endText a
// local one.
QDateTime local(Date date) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(Clock::secondsSince1970(date) * 1000.0));
}

}  // namespace

std::string outcomeWord(const QueueRecord& record) {
    std::string word(outcomeOf(record.result).word);
    // A failure recorded without a status is written as status 1, "ошибка 1".
    if (record.result == Result::failed) word += std::to_string(record.status.value_or(1));
    return word;
}

std::string endText(Date ended, Date now, const QLocale& locale) {
    const QDateTime end = local(ended);
    const QString time = TavrinDesign::shortTimeText(end.time(), locale);
    if (end.date() == local(now).date()) return time.toStdString();
    return (locale.toString(end.date(), QStringLiteral("d MMM")) + ' ' + time).toStdString();
}

Row row(const QueueRecord& record, Date now, const QLocale& locale) {
    const Outcome& outcome = outcomeOf(record.result);
    Row r;
    r.symbol = outcome.symbol;
    r.tint = outcome.tint;
    r.name = QueueTexts::jobName(record);
    r.tooltip = record.label + "\n" + record.folder;
    r.detail = outcomeWord(record);
    // A job that never started has neither a run time nor a wait to show; its line goes from the
    // outcome straight to the end time.
    if (record.started) {
        r.detail += " · шла " + QueueTexts::duration(Clock::secondsBetween(*record.started, record.ended));
        const double waited = Clock::secondsBetween(record.created, *record.started);
        // Waits under a minute are left out: 59 s adds nothing, 60 s is shown.
        if (waited >= 60) r.detail += " · ждала " + QueueTexts::duration(waited);
    }
    // A right-to-left date reads in its own order inside the Russian line.
    const std::string ended = endText(record.ended, now, locale);
    r.detail += " · " + (locale.textDirection() == Qt::RightToLeft ? QueueTexts::isolated(ended) : ended);
    if (record.runnerName) r.detail += " · " + *record.runnerName;
    return r;
}

std::vector<Row> rows(const std::vector<QueueRecord>& records, Date now, const QLocale& locale) {
    std::vector<Row> out;
    // Takes records from the front, so the caller's order decides which ones remain when there are
    // more than the limit.
    for (std::size_t i = 0; i < records.size() && i < shownRecords; ++i) out.push_back(row(records[i], now, locale));
    return out;
}

}  // namespace FinishedRows
