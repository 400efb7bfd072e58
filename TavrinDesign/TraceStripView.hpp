#pragma once
// Draws a trace strip and, when asked, its caption row under it. Takes the width it is
// offered; its height is the strip's plus the caption row's for that width. The plot
// mirrors in right-to-left layouts, the lane bands do not, and the lane names stand at
// the leading edge.

#include "TavrinDesign/AccessibleElement.hpp"
#include "TavrinDesign/PaintCache.hpp"
#include "TavrinDesign/TraceStrip.hpp"

#include <QFont>
#include <QRectF>
#include <QWidget>

#include <vector>

namespace TavrinDesign {

class TavrinTraceView : public QWidget, public AccessibleElement {
    Q_OBJECT
public:
    explicit TavrinTraceView(TavrinTrace trace, QWidget* parent = nullptr);

    // The fields as drawn, with the word size that follows the text size.
    const TavrinTrace& trace() const { return trace_; }
    void setTrace(TavrinTrace trace);

    QString accessibleValueText() const override { return trace_.accessibilityValue(); }
    QAccessible::Role accessibleRole() const override { return QAccessible::Chart; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The caption row's layout at a width (only meaningful when the row is shown).
    TraceCaptionLayout captionLayout(int width) const;

    // A lane's name as drawn: its box (left to right), its font and the text shown there.
    struct LaneLabel {
        QRectF box;
        QFont font;
        QString shown;
    };
    // The lanes' names at the view's width, lane 0 first; none without a label column.
    std::vector<LaneLabel> laneLabels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void paintStrip(QPainter& painter) const;
    void paintLabels(QPainter& painter, const TraceStripGeometry& geometry) const;
    std::vector<LaneLabel> laneLabels(const TraceStripGeometry& geometry) const;
    // The geometry at the view's width, its label column fitted to the names as drawn.
    TraceStripGeometry geometry() const;
    void paintCaption(QPainter& painter, double top) const;
    double captionHeight(int width) const;
    void refresh();

    TavrinTrace trace_;
    PaintCache picture_;
};

}  // namespace TavrinDesign
