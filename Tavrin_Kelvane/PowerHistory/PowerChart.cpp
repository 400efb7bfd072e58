/*
 * Keeps one chart model and paints it from scratch on each paint event. Times map linearly to x
 * over the period and values to y over a rounded scale; both mappings feed the grid, the bars, the
 * outage rules and the time labels, painted in that order so that the rules lie over the bars.
 * Boxes are worked out from the left and go through one placing step that applies the layout
 * direction.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace powerChartFile {
namespace {

constexpr int axisWidth = 44;
constexpr int labelHeight = 16;
constexpr int unitHeight = 16;
constexpr int gridLines = 4;

// A round value at or above `top` that splits into `gridLines` round steps.
double roundedTop(double top) {
    // Zero, a negative value and NaN all give 1, so an empty chart still has an axis and
    // paintEvent() never divides by zero here.
    if (!(top > 0)) return 1;
    const double raw = top / gridLines;
    // The power of ten at or below one step. For a top of 90 a step is 22.5 and the power 10; 2.5
    // * 10 is the first factor that reaches it, so the axis ends at 100 in steps of 25.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (f * power >= raw) return f * power * gridLines;
    // A fallback for rounding in log10 or pow; otherwise a step lies below 10 * power and the loop
    // has returned.
    return 10 * power * gridLines;
}

QString axisNumber(double value) {
    // Whole values show no decimals; the others use the locale's decimal mark with two places
    // below 1 and one from 1 up, as in 0.25 and 7.5.
    if (value == std::floor(value)) return QString::number(value, 'f', 0);
    return QLocale().toString(value, 'f', value < 1 ? 2 : 1);
}

}  // namespace
}  // namespace powerChartFile

using namespace powerChartFile;

PowerChart::PowerChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(chartHeight);
    // A time axis runs left to right in every language.
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName(QStringLiteral("Время"));
}

void PowerChart::set(PowerChartModel model) {
    // The top is not compared, since PowerChartModel::of() derives it from the marks.
    if (model.marks == model_.marks && model.rules == model_.rules && model.unit == model_.unit && model.from == model_.from &&
        model.to == model_.to)
        return;
    model_ = std::move(model);
    update();
}

void PowerChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = TavrinDesign::secondaryForeground(palette());
    QFont small = TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::caption2);
    p.setFont(small);
    // Leaves a column for the axis numbers, a strip above for the unit and one below for the
    // times: of the 180 in height the plot keeps 140, from y 24 to 164.
    const QRectF plot(axisWidth, unitHeight + 8, width() - axisWidth - 4, height() - unitHeight - 8 - labelHeight);
    const double top = roundedTop(model_.top);
    const double from = Clock::secondsSince1970(model_.from), to = Clock::secondsSince1970(model_.to);
    // An empty or reversed period gets a span of 1 second, so x() does not divide by zero.
    const double span = to > from ? to - from : 1;
    const auto x = [&](Date d) { return plot.left() + (Clock::secondsSince1970(d) - from) / span * plot.width(); };
    const auto y = [&](double v) { return plot.bottom() - v / top * plot.height(); };
    // Laid out from the left, then placed from the leading edge: time runs from it and the
    // value axis stands there.
    const Qt::LayoutDirection direction = layoutDirection();
    const auto place = [&](const QRectF& box) { return TavrinDesign::fromLeadingEdge(direction, QRectF(rect()), box); };
    const auto placeX = [&](double at) { return TavrinDesign::runsFromRight(direction) ? width() - at : at; };
    const Qt::Alignment leading = TavrinDesign::leadingEdge(direction);
    const Qt::Alignment trailing = TavrinDesign::trailingEdge(direction);

    p.setPen(secondary);
    p.drawText(place(QRectF(0, 0, axisWidth + 60, unitHeight)), leading | Qt::AlignVCenter, QString::fromStdString(model_.unit));
    QColor grid = secondary;
    grid.setAlphaF(0.2);
    for (int i = 0; i <= gridLines; ++i) {
        const double value = top * i / gridLines;
        p.setPen(QPen(grid, 1));
        p.drawLine(QPointF(placeX(plot.left()), y(value)), QPointF(placeX(plot.right()), y(value)));
        p.setPen(secondary);
        p.drawText(place(QRectF(0, y(value) - 8, axisWidth - 6, 16)), trailing | Qt::AlignVCenter, axisNumber(value));
    }

    QColor blue = Cards::resolve(Cards::CardColor::blue, palette());
    QColor pale = blue;
    pale.setAlphaF(0.3);
    for (const PowerChartModel::Mark& m : model_.marks) {
        double left = x(m.from), right = std::min(x(m.to), plot.right());
        // Opens a gap between neighbouring bars: a bar 30 wide loses 2 pixels, one 5 wide only 1.
        // Weekly marks already end early in the model.
        if (!model_.weekly) right -= std::min(2.0, (right - left) * 0.2);
        // At least one pixel wide, so long periods with very thin bars still show them.
        const QRectF bar(QPointF(left, y(m.value)), QPointF(std::max(right, left + 1), plot.bottom()));
        p.fillRect(place(bar), m.pale ? pale : blue);
    }
    const QColor orange = Cards::resolve(Cards::CardColor::orange, palette());
    for (Date rule : model_.rules) {
        p.setPen(QPen(orange, 2));
        p.drawLine(QPointF(placeX(x(rule)), plot.top()), QPointF(placeX(x(rule)), plot.bottom()));
    }

    // A few times along the bottom: the first bar's start and evenly spread others.
    p.setPen(secondary);
    const size_t count = model_.marks.size();
    // Rounds count / 6 up, so more than seven bars get at most six labels: 24 bars label every
    // 4th, 31 every 6th.
    const size_t every = count <= 7 ? 1 : (count + 5) / 6;
    // The unit's text doubles as the sign of hourly bars. It must match the string set in
    // PowerChartModel::of(), or the hours would be labelled as dates.
    const bool hourly = model_.unit == "Вт·ч";
    for (size_t i = 0; i < count; i += every) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Clock::secondsSince1970(model_.marks[i].from)));
        const QString label = hourly ? at.toString(QStringLiteral("HH:mm")) : QLocale().toString(at.date(), QStringLiteral("d MMM"));
        // A label near the far edge ends at it instead of running past it.
        const double wide = std::ceil(QFontMetricsF(small).horizontalAdvance(label)) + 1;
        // In a chart 400 wide a label 30 wide whose bar starts at 390 is moved back to 370. The
        // limit at 0 is applied last and wins when the chart is narrower than the label.
        const double left = std::max(0.0, std::min(x(model_.marks[i].from), width() - wide));
        p.drawText(place(QRectF(left, plot.bottom() + 2, wide, labelHeight - 2)), leading | Qt::AlignTop, label);
    }
}
