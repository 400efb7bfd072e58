#include "TavrinDesign/ShortTime.hpp"

namespace TavrinDesign {

namespace {

// `format` without its runs of "s" and the ":" or "." just before each. A plain scan: the
// short time is written on every tick, and it keeps the regular-expression engine out of
// the program until something else needs it.
QString withoutSeconds(const QString& format) {
    QString kept;
    kept.reserve(format.size());
    for (qsizetype at = 0; at < format.size();) {
        const qsizetype run = at + (format[at] == u':' || format[at] == u'.' ? 1 : 0);
        qsizetype end = run;
        while (end < format.size() && format[end] == u's') ++end;
        if (end > run) {
            at = end;
            continue;
        }
        kept += format[at++];
    }
    return kept;
}

}  // namespace

QString shortTimeFormat(const QLocale& locale) { return withoutSeconds(locale.timeFormat(QLocale::ShortFormat)); }

QString shortTimeText(const QTime& time, const QLocale& locale) { return locale.toString(time, shortTimeFormat(locale)); }

QString abbreviatedDateTimeText(const QDateTime& moment, const QLocale& locale) {
    return locale.toString(moment.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ") +
           shortTimeText(moment.time(), locale);
}

}  // namespace TavrinDesign
