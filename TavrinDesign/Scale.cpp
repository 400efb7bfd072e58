/*
 * Paints a ruler whose marker position comes from motion_ rather than straight from the measure.
 * The constructor and setMeasure hand the measure's fraction to motion_; paintEvent asks it for a
 * frame of one or two layers and paints a whole ruler for each at that layer's opacity. The texts
 * of the bounds are drawn once, after the layers, and take no part in the motion.
 */
#include "TavrinDesign/Scale.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/RulerDrawing.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace TavrinDesign {

namespace {
constexpr double endsSpacing = 2.0;
constexpr int preferredWidth = 200;
}

TavrinScale::TavrinScale(QString label, TavrinMeasure measure, std::optional<ClosedRange> band, AdaptiveColor hue,
                         bool showsEnds, QWidget* parent)
    : MeasureView(std::move(label), std::move(measure), parent),
      band_(band),
      hue_(hue),
      showsEnds_(showsEnds),
      motion_(*this) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The parameter of the same name has been moved from by now, so this-> is needed to read the
    // measure the base class stored.
    motion_.setFraction(this->measure().fraction());
}

void TavrinScale::setMeasure(TavrinMeasure measure) {
    // The base class has to store the measure first, because the next line reads the fraction back
    // from it.
    MeasureView::setMeasure(std::move(measure));
    motion_.setFraction(this->measure().fraction());
}

QFont TavrinScale::endsFont() const { return fontOfSize(font(), scaledPoints(TextStyle::caption2, font())); }

QSize TavrinScale::sizeHint() const {
    double height = rulerHeight;
    if (showsEnds_) height += endsSpacing + QFontMetricsF(endsFont()).height();
    // Rounded up to whole pixels: with a text height of 13.5 the sum is 22 + 2 + 13.5 = 37.5,
    // which gives 38.
    return {preferredWidth, int(std::ceil(height))};
}

// At least one pixel for each step between ticks.
QSize TavrinScale::minimumSizeHint() const { return {rulerTickSteps, sizeHint().height()}; }

void TavrinScale::paintRuler(QPainter& painter, double fraction) const {
    // Uses the fixed ruler height, not the widget's, which leaves the row below free for the
    // bounds.
    const RulerDrawing drawing = rulerDrawing(QSizeF(width(), rulerHeight), fraction, bandFractions(measure(), band_));
    if (drawing.band) {
        QColor tint = hue_.resolved(*this);
        // Replaces the hue's own alpha, so the band is equally faint for every hue.
        tint.setAlphaF(float(bandOpacity));
        QPainterPath band;
        band.addRoundedRect(*drawing.band, bandRadius, bandRadius);
        painter.fillPath(band, tint);
    }
    painter.setPen(QPen(TavrinTokens::Palette::grey.resolved(*this), 1.0));
    // The ticks and the base line are gathered as separate strokes of one path and drawn with a
    // single call.
    QPainterPath ticks;
    for (const QLineF& tick : drawing.ticks) {
        ticks.moveTo(tick.p1());
        ticks.lineTo(tick.p2());
    }
    ticks.moveTo(drawing.baseLine.p1());
    ticks.lineTo(drawing.baseLine.p2());
    painter.drawPath(ticks);
    QPainterPath marker;
    marker.addPolygon(drawing.marker);
    marker.closeSubpath();
    painter.fillPath(marker, TavrinTokens::Palette::amber.resolved(*this));
}

void TavrinScale::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const ValueMotionFrame frame = motion_.frame();
    // The outgoing layer comes first, so the incoming one is painted over it; without an outgoing
    // layer the loop skips that entry.
    for (const auto& layer : {frame.outgoing, std::optional<ValueLayer>(frame.incoming)}) {
        if (!layer) continue;
        // Save and restore confine the opacity and the leading-edge setup to one layer. Without
        // them the setup would be applied again on top of itself for the second layer and would
        // carry over to the texts.
        painter.save();
        painter.setOpacity(layer->opacity);
        drawFromLeadingEdge(painter, *this);
        paintRuler(painter, layer->fraction);
        painter.restore();
    }

    if (!showsEnds_) return;
    const QFont font = endsFont();
    // The row starts at 22 + 2 = 24, matching the height sizeHint adds. Both bounds share this
    // rectangle and are told apart by alignment alone.
    const QRectF ends(0, rulerHeight + endsSpacing, width(), QFontMetricsF(font).height());
    painter.setFont(font);
    painter.setPen(secondaryForeground(palette()));
    const Qt::Alignment leading = leadingEdge(layoutDirection());
    const Qt::Alignment trailing = trailingEdge(layoutDirection());
    painter.drawText(ends, leading | Qt::AlignVCenter, measure().lowerText(locale()));
    painter.drawText(ends, trailing | Qt::AlignVCenter, measure().upperText(locale()));
}

}  // namespace TavrinDesign
