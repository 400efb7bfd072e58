/*
 * Draws a measure as a round dial with ticks, a track, a value arc and a marker, around an
 * optional content widget. A new measure goes to the motion object as a fraction, and painting
 * asks that object for the frame to show, so the picture can differ from the stored measure during
 * a change. Geometry is worked out anew from the widget's size for both painting and placing the
 * content, which keeps the two in step.
 */
#include "TavrinDesign/Dial.hpp"

#include "TavrinDesign/DialAccessible.hpp"
#include "TavrinDesign/DialShapes.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "TavrinDesign/Foreground.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace TavrinDesign {
namespace {

constexpr int preferredSide = 160;
constexpr double ticksMiterLimit = 10;

QPen strokePen(const QColor& colour, double width, Qt::PenCapStyle cap) {
    QPen pen(colour, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(ticksMiterLimit);
    return pen;
}

// The arc over `fraction` of the sweep, starting at the lower left.
QPainterPath dialArc(const DialGeometry& g, double fraction) {
    // Moving to the arc's start first keeps arcTo from joining it with a line from the path's
    // origin.
    QPainterPath arc;
    arc.arcMoveTo(g.arcRect, g.arcStartQt());
    arc.arcTo(g.arcRect, g.arcStartQt(), g.arcSpanQt(fraction));
    return arc;
}

}  // namespace

TavrinDial::TavrinDial(QString label, TavrinMeasure measure, AdaptiveColor hue, bool showsEnds,
                       const std::function<QWidget*()>& makeContent, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      measure_(std::move(measure)),
      hue_(hue),
      showsEnds_(showsEnds),
      motion_(*this) {
    enableDialAccessibility();
    // Set explicitly, so a right-to-left parent does not pass its direction on to the dial.
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName(label_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (makeContent) content_ = makeContent();
    // Whatever parent the factory gave it, the content now belongs to the dial and is deleted with
    // it.
    if (content_ != nullptr) content_->setParent(this);
    // Reads the member, since the parameter was moved from above.
    motion_.setFraction(measure_.fraction());
    placeContent();
}

void TavrinDial::setMeasure(TavrinMeasure measure) {
    measure_ = std::move(measure);
    motion_.setFraction(measure_.fraction());
    update();
}

QString TavrinDial::lowerEndText() const { return showsEnds_ ? measure_.lowerText(locale()) : QString(); }

QString TavrinDial::upperEndText() const { return showsEnds_ ? measure_.upperText(locale()) : QString(); }

DialGeometry TavrinDial::layoutGeometry() const { return dialGeometry(QSizeF(size())); }

QSize TavrinDial::sizeHint() const { return {preferredSide, preferredSide}; }

void TavrinDial::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
}

void TavrinDial::placeContent() {
    if (content_ == nullptr) return;
    const QRectF square = layoutGeometry().square;
    // Content larger than the square is cut to it side by side, not in proportion: a hint of 140
    // by 30 in a square of 100 becomes 100 by 30.
    const QSizeF wanted = QSizeF(content_->sizeHint()).boundedTo(square.size());
    QRectF box(QPointF(), wanted);
    box.moveCenter(square.center());
    content_->setGeometry(box.toAlignedRect());
}

void TavrinDial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const DialGeometry g = layoutGeometry();
    if (g.side <= 0) return;

    QPainterPath ticks;
    for (const auto& tick : DialTicks{}.outline(g.ticksRect)) {
        ticks.moveTo(tick.p1());
        ticks.lineTo(tick.p2());
    }
    painter.strokePath(ticks, strokePen(TavrinTokens::Palette::grey.resolved(*this), g.tickWidth, Qt::FlatCap));
    painter.strokePath(dialArc(g, 1.0), strokePen(TavrinTokens::Palette::track.resolved(*this), g.ring, Qt::RoundCap));

    const ValueMotionFrame frame = motion_.frame();
    // During a cross-fade the old value is painted first, so the new one lies over it.
    if (frame.outgoing) paintValue(painter, g, frame.outgoing->fraction, frame.outgoing->opacity);
    paintValue(painter, g, frame.incoming.fraction, frame.incoming.opacity);

    if (showsEnds_) paintEnds(painter, g);
}

void TavrinDial::paintValue(QPainter& painter, const DialGeometry& g, double fraction, double opacity) const {
    if (opacity <= 0) return;
    // Saving keeps one value's opacity from reaching the next value or the end texts.
    painter.save();
    painter.setOpacity(opacity);
    // At zero the round caps could still leave a dot, so the arc is left out; the marker is drawn
    // all the same.
    if (fraction > 0) painter.strokePath(dialArc(g, fraction), strokePen(hue_.resolved(*this), g.ring, Qt::RoundCap));
    const QLineF marker = DialMarker{fraction, TavrinTokens::Dial::sweepDegrees, g.markerLength}.outline(g.square);
    painter.setPen(strokePen(TavrinTokens::Palette::amber.resolved(*this), g.markerWidth, Qt::RoundCap));
    painter.drawLine(marker);
    painter.restore();
}

void TavrinDial::paintEnds(QPainter& painter, const DialGeometry& g) const {
    const QFont font = fontOfSize(this->font(), scaledPoints(TextStyle::caption2, this->font()));
    const double line = QFontMetricsF(font).height();
    // Both end texts share this one row, a text line high at the bottom of the square and inset
    // equally on each side.
    const QRectF row(g.square.left() + g.endsInset, g.square.bottom() - line, g.side - 2 * g.endsInset, line);
    painter.setFont(font);
    painter.setPen(secondaryForeground(palette()));
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, lowerEndText());
    painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter, upperEndText());
}

}  // namespace TavrinDesign
