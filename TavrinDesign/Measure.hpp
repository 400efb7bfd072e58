// The value record behind every gauge: a number, the closed range it is shown in and an
// optional unit. It places the number in its range as a fraction from 0 to 1 and writes
// the short texts and the spoken description the gauges show.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace TavrinDesign {

struct ClosedRange {
    double lower = 0.0;
    double upper = 1.0;

    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

class TavrinMeasure {
public:
    // Repairs what cannot be shown: a range that is empty, reversed or has an upper bound
    // that is not a number becomes lower to lower + 1; a lower bound that is not a finite
    // number becomes upper − 1 (or 0 when the upper bound is not finite either); a value
    // that is not a finite number becomes the lower bound. The value is never clamped.
    TavrinMeasure(double value, ClosedRange range, std::optional<QString> unit = std::nullopt);

    [[nodiscard]] double value() const { return value_; }
    [[nodiscard]] const ClosedRange& range() const { return range_; }
    [[nodiscard]] const std::optional<QString>& unit() const { return unit_; }

    // Where the value lies in the range, from 0 to 1.
    [[nodiscard]] double fraction() const { return fraction(value_); }
    // Where any number lies in the range, from 0 to 1; 0 for a number that is not finite.
    [[nodiscard]] double fraction(double x) const;

    // A number with at most one fraction digit, in the locale's formatting.
    [[nodiscard]] static QString numberText(double number, const QLocale& locale = QLocale());
    // The value, then one space and the unit when there is one.
    [[nodiscard]] QString valueText(const QLocale& locale = QLocale()) const;
    // The lower bound alone, never with the unit.
    [[nodiscard]] QString lowerText(const QLocale& locale = QLocale()) const;
    // The upper bound, then one space and the unit when there is one.
    [[nodiscard]] QString upperText(const QLocale& locale = QLocale()) const;
    // "42 %, scale 0 to 100 %", in the locale's language.
    [[nodiscard]] QString accessibilityText(const QLocale& locale = QLocale()) const;

    friend bool operator==(const TavrinMeasure&, const TavrinMeasure&) = default;

private:
    [[nodiscard]] QString withUnit(const QString& number) const;

    double value_;
    ClosedRange range_;
    std::optional<QString> unit_;
};

}  // namespace TavrinDesign
