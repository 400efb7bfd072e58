// The common ground of the gauges that show a measure: a label that assistive
// technologies read (never drawn) and the measure, whose spoken description is the
// element's value, in the widget's locale. A new measure repaints the gauge.
#pragma once

#include "TavrinDesign/AccessibleElement.hpp"
#include "TavrinDesign/Measure.hpp"

#include <QWidget>

namespace TavrinDesign {

class MeasureView : public QWidget, public AccessibleElement {
public:
    [[nodiscard]] const QString& label() const { return label_; }
    [[nodiscard]] const TavrinMeasure& measure() const { return measure_; }
    virtual void setMeasure(TavrinMeasure measure);

    [[nodiscard]] QString accessibleValueText() const override { return measure_.accessibilityText(locale()); }
    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::Indicator; }

protected:
    MeasureView(QString label, TavrinMeasure measure, QWidget* parent);

private:
    QString label_;
    TavrinMeasure measure_;
};

}  // namespace TavrinDesign
