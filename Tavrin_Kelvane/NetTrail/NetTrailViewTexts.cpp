/*
 * Free functions that keep nothing between calls: each derives its text, count or list from the
 * records passed in and, where age matters, from a `now` the caller supplies. trailState takes
 * learning as a flag and does not work it out itself; isLearning answers that question from the
 * known owners. Clock times pass through localTime, so they appear in the machine's time zone,
 * while the QLocale decides only their form.
 */
#include "Tavrin_Kelvane/NetTrail/NetTrailViewTexts.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "TavrinDesign/ShortTime.hpp"
#include "VantorCore/NetTrail/NetAddress.hpp"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace NetTrailViewTexts {

namespace {

using Level = TavrinDesign::TavrinStatus::Level;
using State = NetTrailHealth::State;

QDateTime localTime(Date date) {
    // Rounding to the nearest millisecond keeps a fraction just under a whole one from being cut:
    // 1.9999 s gives 2000 ms, where a plain cast would give 1999.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(Clock::secondsSince1970(date) * 1000.0)));
}

}  // namespace

bool isLearning(const std::optional<KnownOwners>& known, Date now) { return !known || known->learning(now); }

StateLine trailState(const std::optional<NetTrailHealth>& health, bool learning, bool enabled, Date now) {
    // The switch comes before the record, so a trail that is off reads as off whatever its last
    // health record says.
    if (!enabled) return {QStringLiteral("Выключен"), Level::neutral};
    if (!health) return {QStringLiteral("Запускается"), Level::neutral};
    switch (health->overall(now)) {
    case State::starting: return {QStringLiteral("Запускается"), Level::neutral};
    case State::degraded: return {QStringLiteral("Видит не всё"), Level::warning};
    case State::unavailable: return {QStringLiteral("Недоступен в этой системе"), Level::problem};
    case State::off: return {QStringLiteral("Выключен"), Level::neutral};
    // Both states leave the switch, and the `learning` flag decides between them: a health state
    // of learning with the flag false still reads "Наблюдает".
    case State::ok:
    case State::learning: break;
    }
    if (learning) return {QStringLiteral("Учится"), Level::neutral};
    return {QStringLiteral("Наблюдает"), Level::good};
}

std::vector<QString> healthWarnings(const std::optional<NetTrailHealth>& health, bool enabled, Date now) {
    std::vector<QString> warnings;
    if (!health) return warnings;
    // An unavailable collector rules out the silence warning below, so an old record of such a
    // collector gives one text, not two.
    if (health->collector == State::unavailable) {
        warnings.push_back(QStringLiteral("Система больше не даёт Kelvane видеть соединения. Остальное в Kelvane работает."));
    } else if (enabled &&
               Clock::secondsSince1970(now) - Clock::secondsSince1970(health->updated) > NetTrailHealth::staleAfter) {
        warnings.push_back(QStringLiteral("Сборщик не отвечает несколько минут. Kelvane запустит его снова."));
    }
    // From here the checks are independent and may add up: with collector and names both degraded
    // the result holds two texts, the collector's first.
    if (health->collector == State::degraded) {
        warnings.push_back(QStringLiteral("Самопроверка видит не все соединения: часть может не попасть в след."));
    }
    if (health->names == State::degraded || health->names == State::unavailable) {
        warnings.push_back(QStringLiteral("Имена сервисов сейчас не определяются: в следе только владельцы сетей."));
    }
    if (health->attribution == State::degraded) {
        warnings.push_back(QStringLiteral("Часть соединений не удаётся связать с сессией."));
    }
    return warnings;
}

std::vector<std::string> dayChoices(const std::string& today, const std::vector<std::string>& listed) {
    // Today is offered even when the list lacks it, and skipping it below keeps it from appearing
    // twice. The other keys keep their given order and are not checked for duplicates.
    std::vector<std::string> choices{today};
    for (const std::string& key : listed) {
        if (key != today) choices.push_back(key);
    }
    return choices;
}

QString dayLabel(const std::string& key, const std::string& today, const QLocale& locale) {
    // Compared as text before any parsing, so today's key gets its label even if it is no valid
    // date.
    if (key == today) return QStringLiteral("Сегодня");
    const QString text = QString::fromStdString(key);
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // A key that names no real day, such as 2023-02-30, comes back unchanged.
    if (!date.isValid()) return text;
    return locale.toString(date, QStringLiteral("d MMM yyyy"));
}

std::size_t serviceCount(const NetTrailDay& day) {
    // One set spans all sessions and holds names and owners alike. Entries with name A and owner
    // X, name A and owner Y, and owner X alone give the labels A and X, so the count is 2.
    std::set<std::string> labels;
    for (const auto& [key, session] : day.sessions) {
        for (const auto& [entryKey, entry] : session.entries) {
            if (entry.name) labels.insert(*entry.name);
            else if (entry.owner) labels.insert(*entry.owner);
        }
    }
    return labels.size();
}

QString entryLabel(const NetTrailEntry& entry) {
    if (entry.name && entry.owner) return QString::fromStdString(*entry.name + " · " + *entry.owner);
    if (entry.name) return QString::fromStdString(*entry.name);
    if (entry.owner) return QString::fromStdString(*entry.owner);
    // Only the first address is looked at. An entry without addresses, or whose first one does not
    // parse, falls through to the local network label.
    if (!entry.addresses.empty()) {
        const std::optional<NetAddress> address = NetAddress::parse(entry.addresses.front());
        if (address && address->isPublic()) return QStringLiteral("Неизвестная сеть");
    }
    return QStringLiteral("Локальная сеть");
}

std::size_t newOwnerCount(const NetTrailDay& day) { return day.alerts.size() + day.alertsOverCap.size(); }

QString byteText(std::uint64_t bytes) {
    // A count of 2^63 or more has no signed 64-bit counterpart and would turn negative if
    // converted as it is.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return QString::fromStdString(formatDecimalBytes(std::min(bytes, largest)));
}

QString timeText(Date date, const QLocale& locale) {
    return TavrinDesign::shortTimeText(localTime(date).time(), locale);
}

QString learningLine(const KnownOwners& known, const QLocale& locale) {
    // Qt writes the day period as "a" or "ap" in either case, so the letter in the locale's short
    // time format tells a 12-hour clock from a 24-hour one. A period ending at 18:05 then reads
    // 6:05 with its day period, or 18:05.
    const bool dayPeriod = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
    const QString ends =
        locale.toString(localTime(known.learningEnds()), dayPeriod ? QStringLiteral("dddd h:mm ap") : QStringLiteral("dddd H:mm"));
    return QStringLiteral("Первые сутки Kelvane запоминает, куда ходят ваши ИИ-сессии, и не присылает уведомлений. До ") +
           ends + QLatin1Char('.');
}

}  // namespace NetTrailViewTexts
