/*
 * Paints a history line afresh from the data it holds. Each paint cuts the points into segments,
 * maps them to the widget's current size, fills and strokes one segment after another, and draws
 * the amber tick last so that it lies on top. No outline is kept between paints, so replacing the
 * line needs only the new accessible name and a repaint.
 */
#include "TavrinDesign/HistoryLineView.hpp"

#include "TavrinDesign/HistoryLineGeometry.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QPainter>
#include <QPainterPath>

namespace TavrinDesign {
namespace {

constexpr double areaOpacity = 0.14;
constexpr double lineWidth = 1.5;
constexpr double tickWidth = 2.5;

QPainterPath pathThrough(const std::vector<QPointF>& points, bool closed) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    if (closed) path.closeSubpath();
    return path;
}

}  // namespace

TavrinHistoryLineView::TavrinHistoryLineView(TavrinHistoryLine line, QWidget* parent)
    : QWidget(parent), line_(std::move(line)) {
    enableAccessibleElements();
    // The parameter has been moved from by now, so the label is read from the member.
    setAccessibleName(line_.label);
}

void TavrinHistoryLineView::setLine(TavrinHistoryLine line) {
    line_ = std::move(line);
    setAccessibleName(line_.label);
    update();
}

void TavrinHistoryLineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The geometry knows no writing direction, so this has to come before the first thing drawn.
    drawFromLeadingEdge(painter, *this);
    const auto geometry = historyLineGeometry(width(), height(), line_.from, line_.to);
    const auto segments = line_.segments();
    const QColor hue = line_.hue.resolved(*this);
    QColor area = hue;
    area.setAlphaF(static_cast<float>(areaOpacity));
    for (const auto& segment : segments) {
        // Closing the path runs along the bottom edge, between the two corners that historyArea
        // adds.
        painter.fillPath(pathThrough(historyArea(segment, geometry), true), area);
        painter.strokePath(pathThrough(historyLine(segment, geometry), false),
                           QPen(hue, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    }
    if (const auto tick = historyLiveTick(segments, geometry, line_.to, line_.maxGap)) {
        painter.setPen(QPen(TavrinTokens::Palette::amber.resolved(*this), tickWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        painter.drawLine(*tick);
    }
}

}  // namespace TavrinDesign
