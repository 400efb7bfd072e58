// What the one-line freshness note says at a given moment: when the data were taken
// (as a time of day), where they came from, and, once they are older than allowed, a
// warning sign and "out of date".
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <vector>

namespace TavrinDesign {

// Stale when the age is strictly above `staleAfter`; an age or limit that is not a
// number counts as fresh, and so does data taken after `now`.
bool isStale(const QDateTime& updated, const QDateTime& now, double staleAfter);

// The time of day the data were taken, short and without a date, in local time.
QString freshnessTimeText(const QDateTime& updated, const QLocale& locale = QLocale());

struct FreshnessItem {
    enum class Kind { warningSymbol, text, separator, emphasis };
    Kind kind;
    QString text;

    friend bool operator==(const FreshnessItem&, const FreshnessItem&) = default;
};

// The note's items in reading order: [warning sign] "Updated …" "·" source ["·" "out of date"].
std::vector<FreshnessItem> freshnessItems(const QDateTime& updated, const QString& source, double staleAfter,
                                          const QDateTime& now, const QLocale& locale = QLocale());

// What assistive technologies read for the whole row: its texts, separators left out.
QString freshnessSpokenText(const std::vector<FreshnessItem>& items);

}  // namespace TavrinDesign
