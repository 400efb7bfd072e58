/*
 * Measures and paints a volume's row by hand, without child widgets or a layout. The width needed
 * for one line decides everything: the size hints, the height for a width and the painting all go
 * through the same test, so the height reserved always matches the number of lines drawn. New
 * figures come in through one setter, which repaints and, when the needed width may have changed,
 * asks the parent to lay out again.
 */
#include "Tavrin_Kelvane/Popover/VolumeRow.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/WritingDirection.hpp"
#include "Tavrin_Kelvane/MenuBar/TabularText.hpp"
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double symbolWidth = 16;
constexpr double nameGap = 6;    // symbol to name, and usage to bar
constexpr double usageGap = 4;   // at least, name to usage
constexpr double barWidth = 50;
constexpr double barHeight = 4;
constexpr double lineGap = 1;    // between the two lines

}  // namespace

VolumeRow::VolumeRow(QString path, QWidget* parent) : RowButton(parent), path_(std::move(path)) {
    setToolTip(QStringLiteral("Место на этом диске: что его занимает"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void VolumeRow::set(const QString& name, const QString& usage, double fill) {
    // Repeated figures cost no repaint. A NaN share never equals itself, so it repaints each time.
    if (name == name_ && usage == usage_ && fill == fill_) return;
    // A different name, or a usage with another number of characters, needs a new layout; a usage
    // of the same length is only repainted.
    const bool resized = name != name_ || usage.size() != usage_.size();
    name_ = name;
    usage_ = usage;
    fill_ = fill;
    setAccessibleName(name_);
    setAccessibleDescription(usage_);
    if (resized) updateGeometry();
    update();
}

QFont VolumeRow::usageFont() const { return font(); }

// A name 80 wide and a usage 120 wide need 16 + 6 + 80 + 4 + 120 + 6 + 50 = 282.
double VolumeRow::oneLineWidth() const {
    const QFontMetricsF metrics(font());
    return symbolWidth + nameGap + metrics.horizontalAdvance(name_) + usageGap +
           TabularText::width(usage_, QFontMetricsF(usageFont())) + nameGap + barWidth;
}

// Rounded up just as in sizeHint(), so a row given exactly its hinted width stays on one line.
bool VolumeRow::oneLine(int width) const { return width >= std::ceil(oneLineWidth()); }

QSize VolumeRow::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(oneLineWidth())), heightForWidth(static_cast<int>(std::ceil(oneLineWidth()))));
}

// Width 0 lets a layout squeeze the row freely. The fixed parts alone take 82, so this height is
// always that of two lines.
QSize VolumeRow::minimumSizeHint() const { return QSize(0, heightForWidth(0)); }

// With a font 15 high the symbol's 16 sets the line: 16 for one line, 2 * 16 + 1 = 33 for two.
int VolumeRow::heightForWidth(int width) const {
    const double line = std::max(QFontMetricsF(font()).height(), symbolWidth);
    return static_cast<int>(std::ceil(oneLine(width) ? line : 2 * line + lineGap));
}

void VolumeRow::paintEvent(QPaintEvent* event) {
    RowButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const double line = std::max(metrics.height(), symbolWidth);
    const bool single = oneLine(width());
    const QColor secondary = QueueWidgets::color(Tint::secondary, palette());
    const QColor primary = QueueWidgets::color(Tint::primary, palette());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Lays a box out from the leading edge.
    auto place = [&](double x, double y, double w, double h) {
        // In a row 300 wide the symbol's box at x 0 with width 16 starts at 300 - 0 - 16 = 284
        // when the direction is right to left.
        return rtl ? QRectF(width() - x - w, y, w, h) : QRectF(x, y, w, h);
    };

    const QRectF symbolBox = place(0, (line - symbolWidth) / 2, symbolWidth, symbolWidth);
    painter.fillPath(FrameSymbols::path("externaldrive", symbolBox), secondary);

    const double usageWidth = TabularText::width(usage_, QFontMetricsF(usageFont()));
    const double trailing = usageWidth + nameGap + barWidth;
    const double nameX = symbolWidth + nameGap;
    // On one line the name gets what the usage and the bar leave, which oneLine() has found to be
    // enough; on two it has the whole width after the symbol and is cut only if longer than that.
    const double nameRoom = single ? width() - nameX - usageGap - trailing : width() - nameX;
    const QString name = metrics.elidedText(name_, Qt::ElideMiddle, std::max(0.0, nameRoom));
    painter.setPen(primary);
    painter.setFont(font());
    // The edge is named outright: a painter handed over by a capture reads "leading" as left.
    painter.drawText(place(nameX, 0, std::max(0.0, nameRoom), line),
                     static_cast<int>(TavrinDesign::leadingEdge(layoutDirection()) | Qt::AlignVCenter) |
                         TavrinDesign::ownTextDirection(name),
                     name);

    // The usage and its bar stand at the trailing edge, on the first line or the second.
    const double top = single ? 0 : line + lineGap;
    const QRectF usageBox = place(width() - trailing, top, usageWidth, line);
    painter.setPen(secondary);
    painter.setFont(usageFont());
    TabularText::draw(painter, QPointF(usageBox.left(), top + (line + metrics.ascent() - metrics.descent()) / 2),
                      usage_);
    const QRectF track = place(width() - barWidth, top + (line - barHeight) / 2, barWidth, barHeight);
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, barHeight / 2, barHeight / 2);
    painter.fillPath(trackShape, TavrinDesign::TavrinTokens::Palette::track.resolved(palette()));
    // A share that is not finite counts as empty, because clamp would let NaN through into the
    // rectangle. 0.5 fills 25 of the 50 pixels, 1.3 fills the whole bar.
    const double shown = std::clamp(std::isfinite(fill_) ? fill_ : 0.0, 0.0, 1.0);
    QRectF filled = track;
    filled.setWidth(track.width() * shown);
    // The width was cut from the left; this moves the filled part to the track's leading end, so
    // the bar grows from the right in a right-to-left row.
    filled = TavrinDesign::fromLeadingEdge(layoutDirection(), track, filled);
    QPainterPath fillShape;
    fillShape.addRoundedRect(filled, barHeight / 2, barHeight / 2);
    painter.fillPath(fillShape,
                     TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane).resolved(palette()));
}
