#include "TavrinDesign/SegmentBar.hpp"

#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QPainter>
#include <QPainterPath>

namespace TavrinDesign {

TavrinSegmentBar::TavrinSegmentBar(QString label, TavrinMeasure measure, int count, AdaptiveColor hue,
                                   QWidget* parent)
    : MeasureView(std::move(label), std::move(measure), parent), count_(segmentCount(count)), hue_(hue) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(rowMinimumHeight);
    setMaximumHeight(rowMaximumHeight);
}

QSize TavrinSegmentBar::sizeHint() const { return {count_ * 8, rowMaximumHeight}; }

QSize TavrinSegmentBar::minimumSizeHint() const { return {count_ * 3, rowMinimumHeight}; }

void TavrinSegmentBar::setMeasure(TavrinMeasure measure) {
    drawing_.invalidate();
    MeasureView::setMeasure(std::move(measure));
}

void TavrinSegmentBar::paintEvent(QPaintEvent*) {
    drawing_.paint(*this, [this](QPainter& painter) { drawSegments(painter); });
}

void TavrinSegmentBar::drawSegments(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    drawFromLeadingEdge(painter, *this);
    const auto colour = [this](SegmentFill fill) {
        switch (fill) {
            case SegmentFill::hue: return hue_.resolved(*this);
            case SegmentFill::amber: return TavrinTokens::Palette::amber.resolved(*this);
            case SegmentFill::track: break;
        }
        return TavrinTokens::Palette::track.resolved(*this);
    };
    const int filledCount = filled();
    const std::vector<QRectF> rects = segmentRects(QRectF(rect()), count_);
    for (int i = 0; i < count_; ++i) {
        QPainterPath segment;
        segment.addRoundedRect(rects[std::size_t(i)], segmentRadius, segmentRadius);
        painter.fillPath(segment, colour(segmentFill(i, filledCount)));
    }
}

}  // namespace TavrinDesign
