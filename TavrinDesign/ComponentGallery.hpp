#pragma once
// Sample screens that show the design components together on fixed sample data, so the
// set can be looked at as a whole. No window of the application opens them.

#include "TavrinDesign/Measure.hpp"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <vector>

namespace TavrinDesign::TavrinGallery {

// The one moment every sample is taken at: 9 December 2026, 14:20:00 UTC.
QDateTime sampleMoment();

struct SampleRow {
    QString label;
    TavrinMeasure measure;
};

// The popover's figures, in the order they are shown.
const std::vector<SampleRow>& sampleRows();

// The computer the popover's figures are said to come from.
QString sampleSource();

// A miniature of the application's menu-bar popover: the title and the load status, one
// row per sample figure with a segment bar and a reading, the jobs line and the note of
// when the figures were taken. It looks the same at every launch and any time of day.
class KelvanePopover : public QWidget {
public:
    explicit KelvanePopover(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTextStyles();
};

}  // namespace TavrinDesign::TavrinGallery
