/*
 * Draws a card's history with QPainter from points that are replaced as a whole. setPoints derives
 * the scale from the new points and drops the cached paths; paintEvent then either shows the
 * waiting text or runs paintChart and paintLegend. paths() builds one line and one area per series
 * on the first paint after a change of points or size, and later repaints reuse them. Geometry is
 * worked out from the left edge and turned to the writing direction only when drawn, by leading()
 * for single boxes and by drawFromLeadingEdge for the paths.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/HistoryChart.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Cards {

using namespace TavrinDesign;

namespace {

constexpr double labelGap = 4;
constexpr double legendGap = 2;
constexpr double legendSpacing = 10;
constexpr double swatchWidth = 10;
constexpr double swatchHeight = 2;

// Multiplies the colour's own alpha instead of replacing it, so a colour that is already
// translucent gets fainter still: alpha 0.5 at opacity 0.35 becomes 0.175.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

HistoryChart::HistoryChart(std::vector<ChartSeries> series, std::optional<ChartDomain> domain, std::string unit,
                           QWidget* parent)
    : QWidget(parent), series_(std::move(series)), domain_(domain), unit_(std::move(unit)) {
    // Works from the members because the parameters have been moved from by now. Computing a scale
    // for the empty point list means scale() and legendText() have something to read before the
    // first setPoints.
    scale_ = chartScale(points_, series_, domain_, unit_);
}

// The scale has to follow the new points before anything is drawn, and the cached paths must go
// with the old one, since their y positions were divided by its top.
void HistoryChart::setPoints(std::vector<MetricHistory::Point> points) {
    points_ = std::move(points);
    scale_ = chartScale(points_, series_, domain_, unit_);
    paths_.reset();
    update();
}

QString HistoryChart::legendText() const {
    return QString::fromStdString(scale_.unit + " · " + historySpanText(points_));
}

QStringList HistoryChart::legendNames() const {
    QStringList names;
    // A single series needs no name to tell it apart, so the list stays empty and the legend is
    // only the unit and span.
    if (series_.size() >= 2)
        for (const ChartSeries& s : series_) names << QString::fromStdString(s.name);
    return names;
}

int HistoryChart::legendHeight() const {
    // While collecting, no legend is drawn, so no height is asked for it.
    if (collecting()) return 0;
    return static_cast<int>(std::ceil(QFontMetricsF(fontOfStyle(font(), TextStyle::caption2)).height() + legendGap));
}

QSize HistoryChart::sizeHint() const { return {300, chartHeight + legendHeight()}; }
QSize HistoryChart::minimumSizeHint() const { return {80, chartHeight + legendHeight()}; }

// Depends on the font and on the current labels: the widest label plus the gap is taken off the
// width, and half a text height off the top and bottom so the outermost labels stay inside
// chartHeight. In a 300 px wide widget with a 30 px label and 14 px text, the area is 266 wide and
// runs from y 7 to y 53. Both sides are kept at 1 or more, so a very narrow widget still gives a
// usable rectangle.
QRectF HistoryChart::plotArea() const {
    const QFontMetricsF metrics(fontOfStyle(font(), TextStyle::caption2));
    double labels = 0;
    for (const std::string& label : scale_.labels)
        labels = std::max(labels, metrics.horizontalAdvance(QString::fromStdString(label)));
    const double half = metrics.height() / 2;
    return QRectF(0, half, std::max(1.0, width() - labels - labelGap), std::max(1.0, chartHeight - 2 * half));
}

void HistoryChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (collecting()) {
        painter.setFont(fontOfStyle(font(), TextStyle::caption));
        painter.setPen(secondaryForeground(palette()));
        painter.drawText(QRectF(0, 0, width(), chartHeight), leadingEdge(layoutDirection()) | Qt::AlignVCenter,
                         QStringLiteral("Собираю данные…"));
        return;
    }
    paintChart(painter);
    paintLegend(painter);
}

void HistoryChart::paintChart(QPainter& painter) const {
    const QRectF area = plotArea();
    const QFont labelFont = fontOfStyle(font(), TextStyle::caption2);
    const QFontMetricsF metrics(labelFont);
    painter.setFont(labelFont);
    // Time runs from the leading edge; the value labels stand at the trailing one.
    for (std::size_t i = 0; i < scale_.labels.size(); ++i) {
        // Label 0 sits on the bottom line, 1 in the middle and 2 at the top: with the bottom at 53
        // and a height of 46 they land at y 53, 30 and 7.
        const double y = area.bottom() - area.height() * static_cast<double>(i) / 2;
        painter.setPen(QPen(withOpacity(secondaryForeground(palette()), 0.35), 0.5));
        const QRectF grid = leading(QRectF(area.left(), y, area.width(), 0));
        painter.drawLine(QLineF(grid.left(), y, grid.right(), y));
        painter.setPen(secondaryForeground(palette()));
        const QString label = QString::fromStdString(scale_.labels[i]);
        const QRectF box = leading(QRectF(area.right() + labelGap, 0, metrics.horizontalAdvance(label), 1));
        // drawText takes the baseline, so the text is pushed down by about half its ascent to look
        // centred on the grid line.
        painter.drawText(QPointF(box.left(), y + metrics.ascent() / 2 - 1), label);
    }
    // The change drawFromLeadingEdge makes is meant for the paths alone. paintLegend uses the same
    // painter afterwards and places its own boxes with leading(), so the state must be restored.
    painter.save();
    drawFromLeadingEdge(painter, *this);
    const Paths& made = paths();
    for (std::size_t i = 0; i < series_.size(); ++i) {
        // A series without samples still has an entry in both lists, which keeps index i in step
        // with series_; it is just not painted.
        if (made.lines[i].isEmpty()) continue;
        // Colours are resolved at each paint and not kept with the paths, so a palette change
        // needs no rebuild.
        const QColor color = resolve(series_[i].color, palette());
        painter.fillPath(made.areas[i], withOpacity(color, areaOpacity));
        if (made.banded) painter.fillPath(made.lines[i], color);
        else painter.strokePath(made.lines[i], QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.restore();
}

QRectF HistoryChart::leading(const QRectF& box) const { return fromLeadingEdge(layoutDirection(), QRectF(rect()), box); }

// Returns a reference into paths_, good until the next rebuild or setPoints. The cache is mutable
// because painting is const.
const HistoryChart::Paths& HistoryChart::paths() const {
    if (paths_ && paths_->size == size()) return *paths_;
    const QRectF area = plotArea();
    Paths made{size(), {}, {}, false};
    const int columns = std::max(1, static_cast<int>(std::ceil(area.width())));
    // Maps x, a share of the width, and y, a value on the scale, to widget coordinates. With a top
    // of 100, a bottom of 53 and a height of 46, the value 25 lands at 53 - 11.5 = 41.5.
    const auto at = [&](double x, double y) {
        return QPointF(area.left() + x * area.width(), area.bottom() - y / scale_.top * area.height());
    };
    // The choice is made once for all series: at 266 columns, 266 points are still stroked and 267
    // become bands.
    const bool dense = points_.size() > static_cast<std::size_t>(columns);
    for (const ChartSeries& series : series_) {
        QPainterPath line;
        QPainterPath fill;
        if (dense) {
            // More points than pixels: each column's range is one band, filled rather than
            // stroked, so the cost follows the width and not the number of points.
            const std::vector<ChartColumn> band = chartColumns(points_, series, scale_, columns);
            // The upper edge is raised and the lower one dropped by half the line width, so a
            // column whose high and low are equal still shows a band 1.3 px thick.
            const double half = lineWidth / 2;
            QPolygonF outline;
            outline.reserve(static_cast<int>(band.size() * 2));
            for (const ChartColumn& c : band) outline << at(c.x, c.high) - QPointF(0, half);
            // Walking back in reverse joins the lower edge to the end of the upper one, which
            // makes the outline a single loop around the band.
            for (auto c = band.rbegin(); c != band.rend(); ++c) outline << at(c->x, c->low) + QPointF(0, half);
            line.addPolygon(outline);
            line.closeSubpath();
            QPolygonF under;
            under.reserve(static_cast<int>(band.size() + 2));
            // The tinted area follows the highs only, then drops to zero under the last column and
            // returns to the first, hence the two extra points reserved.
            for (const ChartColumn& c : band) under << at(c.x, c.high);
            under << at(band.back().x, 0) << at(band.front().x, 0);
            fill.addPolygon(under);
            fill.closeSubpath();
        } else if (const std::vector<ChartSample> samples = chartSamples(points_, series, scale_, columns);
                   !samples.empty()) {
            for (std::size_t i = 0; i < samples.size(); ++i) {
                if (i == 0) line.moveTo(at(samples[i].x, samples[i].y)); else line.lineTo(at(samples[i].x, samples[i].y));
            }
            // The area is a closed copy of the line. The line itself stays open, otherwise its
            // stroke would also run down the sides and along the zero line.
            fill = line;
            fill.lineTo(at(samples.back().x, 0));
            fill.lineTo(at(samples.front().x, 0));
            fill.closeSubpath();
        }
        made.lines.push_back(std::move(line));
        made.areas.push_back(std::move(fill));
    }
    made.banded = dense;
    paths_ = std::move(made);
    return *paths_;
}

void HistoryChart::paintLegend(QPainter& painter) const {
    const QFont legendFont = fontOfStyle(font(), TextStyle::caption2);
    const QFontMetricsF metrics(legendFont);
    painter.setFont(legendFont);
    const double top = chartHeight + legendGap;
    const double baseline = top + metrics.ascent();
    // x is the running offset from the leading edge; each name moves it past its swatch, its text
    // and the spacing.
    double x = 0;
    if (series_.size() >= 2) {
        for (const ChartSeries& series : series_) {
            const QString name = QString::fromStdString(series.name);
            painter.fillRect(leading(QRectF(x, top + metrics.height() / 2 - swatchHeight / 2, swatchWidth, swatchHeight)),
                             resolve(series.color, palette()));
            x += swatchWidth + 3;
            painter.setPen(primaryForeground(palette()));
            const double nameWidth = metrics.horizontalAdvance(name);
            painter.drawText(QPointF(leading(QRectF(x, 0, nameWidth, 1)).left(), baseline), name);
            x += nameWidth + legendSpacing;
        }
    }
    const QString tail = legendText();
    painter.setPen(secondaryForeground(palette()));
    const double tailWidth = metrics.horizontalAdvance(tail);
    // The tail is set against the trailing edge unless the names reach that far. At a width of 300
    // a 70 px tail starts at 230, but at 250 if the names end there.
    painter.drawText(QPointF(leading(QRectF(std::max(x, width() - tailWidth), 0, tailWidth, 1)).left(), baseline), tail);
}

}  // namespace Cards
