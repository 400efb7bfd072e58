// A label's text lines up with the window, not with its own words. Qt aligns a label by
// the direction of the text it holds, so a Russian or English text in a right-to-left
// window would stand at the left edge, far from the control it names. Every label of a
// right-to-left window therefore takes its leading edge from the layout: "left" is read
// as "leading" and fixed to the right. A label that names an absolute edge keeps it.
// Its margins are read from the leading edge too: an indent stays an indent. A text field's
// text and placeholder line up the same way.
#pragma once

#include <QMargins>
#include <Qt>

class QLabel;
class QWidget;

namespace TavrinDesign {

// The alignment a label of that direction shows for the alignment it was given.
[[nodiscard]] Qt::Alignment labelAlignment(Qt::LayoutDirection direction, Qt::Alignment given);

// The margins a label of that direction shows for the margins it was given.
[[nodiscard]] QMargins labelMargins(Qt::LayoutDirection direction, const QMargins& given);

// Keeps the widget's alignment following its layout direction from now on, when it is
// a label or a text field; the style calls it for every widget it polishes.
void followLayoutDirection(QWidget& widget);

}  // namespace TavrinDesign
