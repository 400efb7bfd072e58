#include "TavrinDesign/ShortTime.hpp"

#include <QRegularExpression>

namespace TavrinDesign {

QString shortTimeFormat(const QLocale& locale) {
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format;
}

QString shortTimeText(const QTime& time, const QLocale& locale) { return locale.toString(time, shortTimeFormat(locale)); }

}  // namespace TavrinDesign
