/*
 * Stores a gauge's label and measure, offers the label as its accessible name, and schedules a
 * repaint for each new measure.
 */
#include "TavrinDesign/MeasureView.hpp"

namespace TavrinDesign {

MeasureView::MeasureView(QString label, TavrinMeasure measure, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), measure_(std::move(measure)) {
    enableAccessibleElements();
    setAccessibleName(label_);
}

void MeasureView::setMeasure(TavrinMeasure measure) {
    measure_ = std::move(measure);
    update();
}

}  // namespace TavrinDesign
