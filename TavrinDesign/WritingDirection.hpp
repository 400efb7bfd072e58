// How every view of the application follows the writing direction. One rule, kept here
// and asked by every view that draws along a line:
// - Rows and texts follow the interface: in right to left the leading edge is the right
//   one, and a symbol stands at the leading edge with its text right beside it.
// - Whatever runs along a line starts at the leading edge: a bar or a row of segments
//   fills from it, a ruler's lower bound stands there, and a drawing along a time axis
//   begins there, so in right to left the past lies at the right and now at the left.
// - A number with its unit, and the dial, read left to right in every direction.
#pragma once

#include <Qt>
#include <QMargins>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace TavrinDesign {

// True when what runs along a line in the widget starts at the right.
[[nodiscard]] bool runsFromRight(Qt::LayoutDirection direction);
[[nodiscard]] bool runsFromRight(const QWidget& widget);

// Turns the painter so that a drawing made from the left edge of a box `width` wide starts
// at the widget's leading edge. Texts drawn through it would read mirrored: draw them
// without it, at `fromLeadingEdge` places.
void drawFromLeadingEdge(QPainter& painter, const QWidget& widget, double width);
void drawFromLeadingEdge(QPainter& painter, const QWidget& widget);

// A rectangle given from the left edge of `bounds`, placed from its leading edge instead.
[[nodiscard]] QRectF fromLeadingEdge(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& rect);

// Margins given from the leading edge (an indent), as the widget's layout or frame takes
// them: in right to left the left and right ones change places. Layouts and frames place
// their margins by the absolute edges; labels follow the direction by themselves.
[[nodiscard]] QMargins leadingMargins(const QWidget& widget, const QMargins& given);

// The drawing flag that lays `text` out in its own direction (a name, a path), whatever
// the painter's: Qt::TextForceRightToLeft when its first strong letter runs from the right.
[[nodiscard]] int ownTextDirection(const QString& text);

// The absolute alignments of the leading and trailing edges.
[[nodiscard]] Qt::Alignment leadingEdge(Qt::LayoutDirection direction);
[[nodiscard]] Qt::Alignment trailingEdge(Qt::LayoutDirection direction);

// A mark such as a disclosure triangle beside a text, on the leading side of the
// interface: before the words when they read in its direction, after them when the text
// reads the other way (a Russian title in a right-to-left window).
[[nodiscard]] QString withLeadingMark(const QString& mark, const QString& text, Qt::LayoutDirection direction);

// The disclosure triangle of that direction: pointing along the reading direction when
// closed, down when open.
[[nodiscard]] QString disclosureTriangle(bool open, Qt::LayoutDirection direction);

// A text ending in a forward chevron ("Система ›") as the interface shows it: in right to
// left the chevron points left and stands at the trailing edge, the left, also when the
// words read left to right. A right-to-left text mirrors its chevron by itself.
[[nodiscard]] QString withForwardChevron(const QString& text, Qt::LayoutDirection direction);

}  // namespace TavrinDesign
