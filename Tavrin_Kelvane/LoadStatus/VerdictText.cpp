#include "Tavrin_Kelvane/LoadStatus/VerdictText.hpp"

#include "Tavrin_Kelvane/LoadStatus/LaneWords.hpp"
#include "Tavrin_Kelvane/LoadStatus/TimeOfDay.hpp"

#include <QStringList>

namespace VerdictText {

QString detail(const std::optional<QString>& cause, std::optional<Date> since, const QLocale& locale) {
    QStringList parts;
    if (cause) parts << *cause;
    if (since) parts << QStringLiteral("с ") + shortTimeOfDay(*since, locale);
    return parts.join(QStringLiteral(" · "));
}

QString line(int lane, const QString& detail) {
    const QString title = LaneWords::title(lane);
    return detail.isEmpty() ? title : title + QStringLiteral("  ") + detail;
}

}  // namespace VerdictText
