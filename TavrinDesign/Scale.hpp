// A flat ruler that shows where a measure lies in its range, with an optional tinted
// band and, when asked, the two bounds written under it. The ruler is mirrored in a
// right-to-left window, and the bounds follow (the lower one stands at the right).
#pragma once

#include "TavrinDesign/AccessibleElement.hpp"
#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/Measure.hpp"
#include "TavrinDesign/ValueMotion.hpp"

#include <QWidget>

#include <optional>

namespace TavrinDesign {

class TavrinScale : public QWidget, public AccessibleElement {
public:
    TavrinScale(QString label, TavrinMeasure measure, std::optional<ClosedRange> band, AdaptiveColor hue,
                bool showsEnds, QWidget* parent = nullptr);

    [[nodiscard]] const QString& label() const { return label_; }
    [[nodiscard]] const TavrinMeasure& measure() const { return measure_; }
    [[nodiscard]] const std::optional<ClosedRange>& band() const { return band_; }
    [[nodiscard]] const AdaptiveColor& hue() const { return hue_; }
    [[nodiscard]] bool showsEnds() const { return showsEnds_; }
    // A new measure moves the marker there (or cross-fades, with reduced motion).
    void setMeasure(TavrinMeasure measure);
    [[nodiscard]] TavrinValueMotion& motion() { return motion_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QString accessibleValueText() const override { return measure_.accessibilityText(); }
    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::Indicator; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont endsFont() const;
    void paintRuler(QPainter& painter, double fraction) const;

    QString label_;
    TavrinMeasure measure_;
    std::optional<ClosedRange> band_;
    AdaptiveColor hue_;
    bool showsEnds_;
    TavrinValueMotion motion_;
};

}  // namespace TavrinDesign
