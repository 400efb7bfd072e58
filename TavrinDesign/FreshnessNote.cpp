/*
 * Decides whether data are out of date and puts the note into words, keeping nothing between
 * calls. freshnessItems asks isStale once and lets the answer add both the sign at the head and
 * the words at the tail; freshnessSpokenText then joins such a row for reading aloud.
 */
#include "TavrinDesign/FreshnessNote.hpp"

#include "TavrinDesign/ModuleStrings.hpp"
#include "TavrinDesign/ShortTime.hpp"

#include <QStringList>

#include <cmath>

namespace TavrinDesign {

namespace {
QString middleDot() { return QStringLiteral("\u00b7"); }
}

bool isStale(const QDateTime& updated, const QDateTime& now, double staleAfter) {
    // Without two valid moments there is no age, so the note gives no warning.
    if (!updated.isValid() || !now.isValid()) return false;
    const double age = double(updated.msecsTo(now)) / 1000.0;
    // With a limit of 900 seconds an age of 900 is fresh and 900.001 is stale; a NaN limit makes
    // the comparison false.
    return age > staleAfter;
}

QString freshnessTimeText(const QDateTime& updated, const QLocale& locale) {
    return shortTimeText(updated.toLocalTime().time(), locale);
}

std::vector<FreshnessItem> freshnessItems(const QDateTime& updated, const QString& source, double staleAfter,
                                          const QDateTime& now, const QLocale& locale) {
    using Kind = FreshnessItem::Kind;
    const bool stale = isStale(updated, now, staleAfter);
    std::vector<FreshnessItem> items;
    if (stale) items.push_back({Kind::warningSymbol, {}});
    const QString updatedFormat = moduleText(QStringLiteral("Updated %@"), locale);
    items.push_back({Kind::text, fillPlaceholders(updatedFormat, {freshnessTimeText(updated, locale)})});
    items.push_back({Kind::separator, middleDot()});
    items.push_back({Kind::text, source});
    if (stale) {
        items.push_back({Kind::separator, middleDot()});
        items.push_back({Kind::emphasis, moduleText(QStringLiteral("out of date"), locale)});
    }
    return items;
}

QString freshnessSpokenText(const std::vector<FreshnessItem>& items) {
    QStringList texts;
    for (const FreshnessItem& item : items) {
        const bool spoken = item.kind == FreshnessItem::Kind::text || item.kind == FreshnessItem::Kind::emphasis;
        // An empty source still has its place in the row, but spoken it would leave a stray comma.
        if (spoken && !item.text.isEmpty()) texts << item.text;
    }
    return texts.join(QStringLiteral(", "));
}

}  // namespace TavrinDesign
