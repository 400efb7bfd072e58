/*
 * Turns a number and its range into something a gauge can show. The constructor repairs both once,
 * so the fraction and the texts can rely on a finite value and a lower bound below the upper one.
 */
#include "TavrinDesign/Measure.hpp"

#include "TavrinDesign/ModuleStrings.hpp"

#include <cmath>

namespace TavrinDesign {

namespace {

// The lower bound is repaired first because the upper one may be derived from it: 5 to 5 becomes 5
// to 6. The negated comparison also catches an upper bound that is not a number.
ClosedRange repaired(ClosedRange range) {
    if (!std::isfinite(range.lower)) range.lower = std::isfinite(range.upper) ? range.upper - 1.0 : 0.0;
    if (!(range.lower < range.upper)) range.upper = range.lower + 1.0;
    return range;
}

}  // namespace

TavrinMeasure::TavrinMeasure(double value, ClosedRange range, std::optional<QString> unit)
    : value_(value), range_(repaired(range)), unit_(std::move(unit)) {
    if (!std::isfinite(value_)) value_ = range_.lower;
}

double TavrinMeasure::fraction(double x) const {
    if (!std::isfinite(x)) return 0.0;
    const double f = (x - range_.lower) / (range_.upper - range_.lower);
    // Written so that a quotient that is not a number (bounds too far apart) also gives 0.
    if (!(f > 0.0)) return 0.0;
    return f > 1.0 ? 1.0 : f;
}

// Rounds to one digit, then drops a zero fraction: 42.0 gives "42", and -0.04 goes from "-0.0"
// through "-0" to "0".
QString TavrinMeasure::numberText(double number, const QLocale& locale) {
    QString text = locale.toString(number, 'f', 1);
    const QString zeroFraction = locale.decimalPoint() + locale.zeroDigit();
    if (text.endsWith(zeroFraction)) text.chop(zeroFraction.size());
    // A number that rounds to zero is written without a sign.
    if (text == locale.negativeSign() + locale.zeroDigit()) text = locale.zeroDigit();
    return text;
}

QString TavrinMeasure::withUnit(const QString& number) const {
    if (!unit_) return number;
    return number + u' ' + *unit_;
}

QString TavrinMeasure::valueText(const QLocale& locale) const { return withUnit(numberText(value_, locale)); }

QString TavrinMeasure::lowerText(const QLocale& locale) const { return numberText(range_.lower, locale); }

QString TavrinMeasure::upperText(const QLocale& locale) const { return withUnit(numberText(range_.upper, locale)); }

QString TavrinMeasure::accessibilityText(const QLocale& locale) const {
    // The English format is itself the lookup key, so its wording must match the tables exactly.
    const QString format = moduleText(QStringLiteral("%@, scale %@ to %@"), locale);
    return fillPlaceholders(format, {valueText(locale), lowerText(locale), upperText(locale)});
}

}  // namespace TavrinDesign
