/*
 * Paints a measure as a row of rounded boxes and keeps the result in drawing_. paintEvent goes
 * through that cache, which calls drawSegments when a new drawing is due. Changes of size, pixel
 * ratio, palette and direction are noticed by the cache itself; a new measure isn't, so setMeasure
 * has to report it.
 */
#include "TavrinDesign/SegmentBar.hpp"

#include "TavrinDesign/Contrast.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <algorithm>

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

// Three pixels a segment leave room for the gaps: ten segments in 30 pixels lose 18 to nine gaps
// and are 1.2 wide each.
QSize TavrinSegmentBar::minimumSizeHint() const { return {count_ * 3, rowMinimumHeight}; }

void TavrinSegmentBar::setMeasure(TavrinMeasure measure) {
    // Marks the drawing as stale; without this the bar would go on showing the old fill, since the
    // cache never sees the measure.
    drawing_.invalidate();
    MeasureView::setMeasure(std::move(measure));
}

void TavrinSegmentBar::paintEvent(QPaintEvent*) {
    drawing_.paint(*this, [this](QPainter& painter) { drawSegments(painter); });
}

// Resolved from the current palette at each call, so the edge follows a change between light and
// dark.
QColor TavrinSegmentBar::trackEdge() const {
    const QColor window = palette().color(QPalette::Window);
    return reachingContrast(TavrinTokens::Palette::track.resolved(*this), palette().color(QPalette::WindowText), window,
                            edgeContrast);
}

void TavrinSegmentBar::drawSegments(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Set up once before the loop, so segment 0 is the one at the leading edge and the loop needs
    // no case for direction.
    drawFromLeadingEdge(painter, *this);
    const auto colour = [this](SegmentFill fill) {
        switch (fill) {
            case SegmentFill::hue: return hue_.resolved(*this);
            case SegmentFill::amber: return TavrinTokens::Palette::amber.resolved(*this);
            // The track case leaves the switch for the return below, which also gives the lambda a
            // result for a value outside the enum.
            case SegmentFill::track: break;
        }
        return TavrinTokens::Palette::track.resolved(*this);
    };
    // With ten segments and a fraction of 0.34 three are filled: 0 and 1 in the hue, 2 in amber, 3
    // to 9 as track.
    const int filledCount = filled();
    const std::vector<QRectF> rects = segmentRects(QRectF(rect()), count_);
    for (int i = 0; i < count_; ++i) {
        QPainterPath segment;
        segment.addRoundedRect(rects[std::size_t(i)], segmentRadius, segmentRadius);
        const SegmentFill fill = segmentFill(i, filledCount);
        painter.fillPath(segment, colour(fill));
        if (fill == SegmentFill::track) {
            // An empty segment is a box whose edge stands out from the window as a
            // control's does, in light and dark alike.
            QPainterPath inner;
            // Inset by 1 on each side, with the corner radius cut from 1.5 to 0.5 so that the edge
            // stays evenly wide around the corners.
            inner.addRoundedRect(rects[std::size_t(i)].adjusted(edgeWidth, edgeWidth, -edgeWidth, -edgeWidth),
                                 std::max(0.0, segmentRadius - edgeWidth), std::max(0.0, segmentRadius - edgeWidth));
            // Taking the inner shape away leaves a ring, which is filled over the track colour.
            // Filling it, unlike stroking the outline, keeps the edge wholly inside the segment's
            // box.
            painter.fillPath(segment.subtracted(inner), trackEdge());
        }
    }
}

}  // namespace TavrinDesign
