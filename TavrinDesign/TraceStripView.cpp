/*
 * Draws a trace strip with its lane names and caption through a cached picture, and works out the
 * height the view needs at a given width. A new trace or a font change goes through refresh(),
 * which drops the picture, recomputes the word size and schedules layout and repaint. Measuring
 * and painting build their fonts with the same helpers from the widget's font. The geometry is not
 * stored: geometry() derives it from the present width and trace on each call.
 */
#include "TavrinDesign/TraceStripView.hpp"

#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "TavrinDesign/WritingDirection.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace TavrinDesign {
namespace {

constexpr double stackSpacing = 4.0;
constexpr double captionLineSpacing = 2.0;
constexpr double captionSpacing = 8.0;  // the platform's default spacing between items
constexpr double cornerRadius = 4.0;
constexpr double backgroundOpacity = 0.35;
constexpr double stepLineWidth = 2.5;
constexpr double changeLineOpacity = 0.45;
constexpr double liveBarWidth = 3.0;
constexpr double labelShrinkFloor = 0.7;

QPainterPath polyline(const std::vector<QPointF>& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 given 0.35 ends
// at 0.175.
QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(opacity * colour.alphaF()));
    return colour;
}

struct CaptionFonts {
    QFont plain;
    QFont semibold;
};

QFont fontOf(const QWidget& widget, double points, QFont::Weight weight) {
    QFont font = fontOfSize(widget.font(), points);
    font.setWeight(weight);
    return font;
}

CaptionFonts captionFonts(const QWidget& widget, double wordSize) {
    return {fontOf(widget, wordSize, QFont::Normal), fontOf(widget, wordSize, QFont::DemiBold)};
}

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

double traceWordSize(const QWidget& widget) { return traceStandardWordSize * textScale(widget.font()); }

}  // namespace

TavrinTraceView::TavrinTraceView(TavrinTrace trace, QWidget* parent) : QWidget(parent), trace_(std::move(trace)) {
    enableAccessibleElements();
    // The change text may wrap to more lines as the width shrinks, so the height follows the
    // width; the fixed vertical policy keeps a layout from stretching it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh();
}

void TavrinTraceView::setTrace(TavrinTrace trace) {
    trace_ = std::move(trace);
    refresh();
}

void TavrinTraceView::refresh() {
    // The cached picture shows the former trace or font, so it is dropped before the repaint.
    picture_.invalidate();
    // Overwrites the word size the caller's trace carried. It derives from the widget's font,
    // which is why a font change has to come through here too.
    trace_.wordSize = traceWordSize(*this);
    setAccessibleName(trace_.label);
    updateGeometry();
    update();
}

void TavrinTraceView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) refresh();
    QWidget::changeEvent(event);
}

// Measures each text in the weight paintCaption() draws it in. captionHeight() and paintCaption()
// both ask here, so they choose between one line and more by the same rule.
TraceCaptionLayout TavrinTraceView::captionLayout(int width) const {
    const auto fonts = captionFonts(*this, trace_.wordSize);
    std::optional<double> change;
    if (trace_.changeText) change = textWidth(fonts.semibold, *trace_.changeText);
    return traceCaptionLayout(width, textWidth(fonts.plain, trace_.spanText), change,
                              textWidth(fonts.plain, trace_.nowText), captionSpacing);
}

double TavrinTraceView::captionHeight(int width) const {
    const auto fonts = captionFonts(*this, trace_.wordSize);
    const double line = QFontMetricsF(fonts.plain).height();
    if (!trace_.changeText || captionLayout(width) == TraceCaptionLayout::oneLine) return line;
    // The box is practically unlimited in height, so the width alone decides the wrapping. With a
    // plain line of 16 and a wrapped change text of 32, the caption takes 16 + 2 + 32 = 50.
    const QRectF wrapped = QFontMetricsF(fonts.semibold)
                               .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, *trace_.changeText);
    return line + captionLineSpacing + wrapped.height();
}

int TavrinTraceView::heightForWidth(int width) const {
    double total = trace_.height;
    if (trace_.showsCaption) total += stackSpacing + captionHeight(width);
    // Rounds up so that the last fraction of a pixel has room: a strip of 40 with a caption line
    // of 15.2 needs 40 + 4 + 15.2 = 59.2, thus 60.
    return static_cast<int>(std::ceil(total));
}

QSize TavrinTraceView::sizeHint() const {
    constexpr int preferredWidth = 280;
    return {preferredWidth, heightForWidth(preferredWidth)};
}

QSize TavrinTraceView::minimumSizeHint() const { return {0, heightForWidth(width() > 0 ? width() : 280)}; }

void TavrinTraceView::paintEvent(QPaintEvent*) {
    picture_.paint(*this, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        paintStrip(painter);
        if (trace_.showsCaption) paintCaption(painter, trace_.height + stackSpacing);
    });
}

// Paints from back to front: background, lane bands, plot, lane names. The outer save() confines
// the rounded clip to the strip, so the caption painted afterwards is not clipped by it; the inner
// one confines the mirroring to the plot.
void TavrinTraceView::paintStrip(QPainter& painter) const {
    const double w = width();
    const double h = trace_.height;
    const TraceStripGeometry g = geometry();
    painter.save();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, w, h), cornerRadius, cornerRadius);
    painter.setClipPath(frame);
    painter.fillPath(frame, withOpacity(TavrinTokens::Palette::track.resolved(*this), backgroundOpacity));

    for (const auto& band : traceLaneBands(g)) {
        if (band.tint == TraceBandTint::clear) continue;
        const AdaptiveColor& tint = band.tint == TraceBandTint::red ? StatusColors::red : StatusColors::orange;
        painter.fillRect(band.rect, withOpacity(tint.resolved(*this), band.opacity));
    }

    painter.save();
    drawFromLeadingEdge(painter, *this, w);
    const QPen stepPen(trace_.hue.resolved(*this), stepLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Each run is stroked as a path of its own, so no line joins the end of one to the start of
    // the next.
    for (const auto& run : traceRuns(trace_.steps)) painter.strokePath(polyline(traceRunOutline(run, g)), stepPen);
    for (const auto& event : trace_.visibleEvents()) {
        const auto mark = traceEventMark(g.x(event), h);
        QPainterPath triangle;
        triangle.moveTo(mark[0]);
        triangle.lineTo(mark[1]);
        triangle.lineTo(mark[2]);
        triangle.closeSubpath();
        painter.fillPath(triangle, secondaryForeground(palette()));
    }
    if (const auto line = traceChangeLine(g, trace_.change)) {
        QPen dashed(withOpacity(primaryForeground(palette()), changeLineOpacity), 1, Qt::CustomDashLine, Qt::FlatCap,
                    Qt::MiterJoin);
        // Dash lengths count in pen widths, here 1, so this gives 3 on and 2 off; the flat caps
        // keep the dashes from growing into the gaps.
        dashed.setDashPattern({3, 2});
        painter.setPen(dashed);
        painter.drawLine(*line);
    }
    const auto lane = trace_.currentLane();
    if (trace_.isFresh() && lane) {
        painter.setPen(QPen(TavrinTokens::Palette::amber.resolved(*this), liveBarWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(traceLiveBar(g, *lane));
    }
    painter.restore();

    // Has to follow the inner restore(): names drawn through the mirrored painter would read
    // backwards in right to left. The strip's clip still applies.
    paintLabels(painter, g);
    painter.restore();
}

// Works in two passes: the first geometry yields the point size of the lane names, then the label
// column is fitted to the widest name at that size.
TraceStripGeometry TavrinTraceView::geometry() const {
    TraceStripGeometry g = traceStripGeometry(width(), trace_.height, trace_.lanes, trace_.from, trace_.to, trace_.wordSize);
    if (!g.hasLabels()) return g;
    // Measured in the weight the current lane's name takes, the wider of the two.
    const double points = traceLaneLabel(g, 0, trace_.wordSize).pointSize;
    const QFont bold = fontOf(*this, points, QFont::DemiBold);
    double widest = 0;
    for (const QString& name : trace_.lanes) widest = std::max(widest, std::ceil(textWidth(bold, name)));
    fitLabelColumn(g, widest);
    return g;
}

std::vector<TavrinTraceView::LaneLabel> TavrinTraceView::laneLabels() const { return laneLabels(geometry()); }

std::vector<TavrinTraceView::LaneLabel> TavrinTraceView::laneLabels(const TraceStripGeometry& g) const {
    std::vector<LaneLabel> labels;
    if (!g.hasLabels()) return labels;
    const auto current = trace_.currentLane();
    // A name too wide for the column shrinks, though never below seven tenths of the
    // standard word size; only then is it cut.
    const double smallest = labelShrinkFloor * std::min(trace_.wordSize, traceStandardWordSize);
    for (int i = 0; i < static_cast<int>(trace_.lanes.size()); ++i) {
        const auto label = traceLaneLabel(g, i, trace_.wordSize);
        if (label.box.width() <= 0 || label.pointSize <= 0) continue;
        const QFont::Weight weight = current && *current == i ? QFont::DemiBold : QFont::Normal;
        const QString& name = trace_.lanes[static_cast<std::size_t>(i)];
        // The label box counts from the left and is mirrored within the view in right to left: in
        // a view 300 wide, a box at 4 with width 40 moves to 300 - 4 - 40 = 256.
        const QRectF box = QStyle::visualRect(layoutDirection(), rect(), label.box.toAlignedRect());
        double points = label.pointSize;
        QFont font = fontOf(*this, points, weight);
        // Font sizes round to whole pixels: measured again after each step.
        for (double natural = textWidth(font, name); natural > box.width() && points > smallest;
             natural = textWidth(font, name)) {
            // Shrinks in proportion to the overflow, but by at least a quarter point unless the
            // floor is nearer, so the loop ends even when rounding leaves the width unchanged.
            // From 12 points, a name 50 wide in a box of 40 goes to 9.6; one 40.2 wide would only
            // go to 11.94, so it takes 11.75 instead.
            points = std::max(smallest, std::min(points - 0.25, points * box.width() / natural));
            font = fontOf(*this, points, weight);
        }
        // A name that fits by now passes through unchanged; the ellipsis appears only when the
        // smallest size is still too wide.
        labels.push_back({box, font, QFontMetricsF(font).elidedText(name, Qt::ElideRight, box.width())});
    }
    return labels;
}

void TavrinTraceView::paintLabels(QPainter& painter, const TraceStripGeometry& g) const {
    const auto current = trace_.currentLane();
    const std::vector<LaneLabel> labels = laneLabels(g);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const bool isCurrent = current && *current == static_cast<int>(i);
        painter.setFont(labels[i].font);
        painter.setPen(isCurrent ? primaryForeground(palette()) : secondaryForeground(palette()));
        // Trailing alignment puts the names against the plot side of their column.
        // visualAlignment() returns an absolute alignment, so the painter does not swap the sides
        // a second time.
        painter.drawText(labels[i].box, static_cast<int>(QStyle::visualAlignment(layoutDirection(), Qt::AlignTrailing |
                                                                                                      Qt::AlignVCenter)),
                         labels[i].shown);
    }
}

void TavrinTraceView::paintCaption(QPainter& painter, double top) const {
    const auto fonts = captionFonts(*this, trace_.wordSize);
    const double w = width();
    const double line = QFontMetricsF(fonts.plain).height();
    const auto direction = layoutDirection();
    const auto lead = QStyle::visualAlignment(direction, Qt::AlignLeading | Qt::AlignVCenter);
    const auto trail = QStyle::visualAlignment(direction, Qt::AlignTrailing | Qt::AlignVCenter);
    const QRectF firstLine(0, top, w, line);

    painter.setFont(fonts.plain);
    painter.setPen(secondaryForeground(palette()));
    painter.drawText(firstLine, static_cast<int>(lead), trace_.spanText);
    painter.setPen(trace_.isFresh() ? TavrinTokens::Palette::amber.resolved(*this) : secondaryForeground(palette()));
    painter.drawText(firstLine, static_cast<int>(trail), trace_.nowText);

    if (!trace_.changeText) return;
    painter.setFont(fonts.semibold);
    painter.setPen(primaryForeground(palette()));
    if (captionLayout(width()) == TraceCaptionLayout::oneLine) {
        // Two equal flexible spaces share what the three texts leave free.
        const double spanWidth = textWidth(fonts.plain, trace_.spanText);
        const double changeWidth = textWidth(fonts.semibold, *trace_.changeText);
        // With a width of 280 and texts of 60, 80 and 40, 100 is free: the change text starts at
        // 60 + 50 = 110 and ends at 190, 50 short of the last text.
        const double free = w - spanWidth - changeWidth - textWidth(fonts.plain, trace_.nowText);
        const QRectF box(spanWidth + free / 2, top, changeWidth, line);
        // The span and now texts trade places in right to left, so the box between them, reckoned
        // from the left, is mirrored too.
        painter.drawText(QStyle::visualRect(direction, rect(), box.toAlignedRect()), Qt::AlignCenter,
                         *trace_.changeText);
    } else {
        const QRectF below(0, top + line + captionLineSpacing, w, 1e6);
        painter.drawText(below, static_cast<int>(lead | Qt::AlignTop) | Qt::TextWordWrap, *trace_.changeText);
    }
}

}  // namespace TavrinDesign
