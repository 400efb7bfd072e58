/*
 * Makes the section's texts from device names, times and the relay's address. Device names are
 * matched by the words they contain, and contact times go through relativeText(), which picks a
 * unit and leaves the Russian wording to ICU. Times are compared with a `now` handed in by the
 * caller, so none of these functions reads the clock.
 */
#include "Tavrin_Kelvane/Access/AccessTexts.hpp"

#include "RemoteCore/VantorRelayURL.hpp"
#include "TavrinDesign/ShortTime.hpp"

#include <QDateTime>
#include <QStringList>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace AccessTexts {

namespace {

bool holds(std::string_view name, const char* part) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).contains(QLatin1String(part), Qt::CaseInsensitive);
}

// The result is in the local time zone, so its date() is the user's calendar day.
QDateTime local(Date date) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

}  // namespace

QString relativeText(Date then, Date now) {
    const double seconds = std::chrono::duration<double>(then - now).count();
    const double away = std::fabs(seconds);
    struct Step {
        double size;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {{365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
                                     {7 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
                                     {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE}};
    double offset = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    // The steps run from largest to smallest, so the first that fits wins. 90 minutes ago is -5400
    // seconds: below a day but at least an hour, and -1.5 is cut to -1 hour. A month counts as 30
    // days and a year as 365, so 364 days ago gives 12 months. Under a minute the offset stays in
    // seconds.
    for (const Step& step : steps) {
        if (away >= step.size) {
            offset = std::trunc(seconds / step.size);
            unit = step.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale("ru"), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    // The sign carries the direction, negative for the past. format() prefers a word such as
    // "вчера" where the language has one, which formatNumeric() would not.
    if (U_SUCCESS(status)) formatter.format(offset, unit, text, status);
    if (U_FAILURE(status)) return {};
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

DeviceKind kind(std::string_view name) {
    return holds(name, "iphone") || holds(name, "ipad") ? DeviceKind::phone : DeviceKind::mac;
}

std::string_view symbol(std::string_view name) {
    if (holds(name, "iphone")) return "iphone";
    if (holds(name, "ipad")) return "ipad";
    return "laptopcomputer";
}

QString contactLine(const std::optional<Date>& lastSeen, Date now) {
    if (!lastSeen) return QStringLiteral("ещё не подключался");
    return QStringLiteral("был на связи ") + relativeText(*lastSeen, now);
}

std::string relayHost() {
    const std::string base = Remote::VantorRelayURL::base();
    const std::size_t start = base.find("://");
    if (start == std::string::npos) return base;
    const std::size_t from = start + 3;
    return base.substr(from, base.find('/', from) - from);
}

QString watchdogSummary(const std::vector<std::string>& names, const std::optional<Date>& lastCheckIn,
                        const std::string& relayHost, Date now, const QLocale& locale) {
    QStringList joined;
    for (const std::string& name : names) joined << QString::fromStdString(name);
    // The bracket is left open here; both endings below close it.
    const QString head = QStringLiteral("Сторож ") + QString::fromStdString(relayHost) + QStringLiteral(": включён (") +
                         joined.join(QStringLiteral(", "));
    if (!lastCheckIn) return head + QStringLiteral("), отметок ещё не было");
    const QDateTime at = local(*lastCheckIn);
    QString when = TavrinDesign::shortTimeText(at.time(), locale);
    if (at.date() != local(now).date()) when = locale.toString(at.date(), QStringLiteral("d MMM yyyy")) + ' ' + when;
    return head + QStringLiteral("), последняя отметка ") + when;
}

}  // namespace AccessTexts
