#pragma once
// Text with tabular digits: every digit takes the width of the font's widest digit, so
// a number that changes from sample to sample keeps its width. Other characters keep
// their own widths.

#include <QFontMetricsF>
#include <QPointF>
#include <QString>

class QPainter;

namespace TabularText {

double width(const QString& text, const QFontMetricsF& metrics);

// Draws with the painter's font and pen, the baseline starting at `origin`.
void draw(QPainter& painter, QPointF origin, const QString& text);

}  // namespace TabularText
