#pragma once
// Text with tabular digits: every digit takes the width of the font's widest digit, so
// a number that changes from sample to sample keeps its width. Other characters keep
// their own widths.

#include <QFontMetricsF>
#include <QPointF>
#include <QString>
#include <QStringList>

class QPainter;

namespace TabularText {

double width(const QString& text, const QFontMetricsF& metrics);

// Draws with the painter's font and pen, the baseline starting at `origin`.
void draw(QPainter& painter, QPointF origin, const QString& text);

// Draws `lines` one below the other, `lineHeight` apart, each at the leading edge of a
// box `width` wide (its right edge in right-to-left text).
void drawLines(QPainter& painter, const QStringList& lines, double width, double lineHeight, bool rightToLeft);

// The text cut at its spaces into lines no wider than `width`, a piece wider than that
// standing alone on its line. A number keeps the word after it (its unit) on its line.
QStringList lines(const QString& text, double width, const QFontMetricsF& metrics);

// The width of the widest piece `lines` never cuts.
double widestPiece(const QString& text, const QFontMetricsF& metrics);

// The pieces joined by `joint` into lines no wider than `width`, a line ending only
// between two pieces (the joint left out there).
QStringList lines(const QStringList& pieces, const QString& joint, double width, const QFontMetricsF& metrics);

// The width of the widest of the pieces.
double widestPiece(const QStringList& pieces, const QFontMetricsF& metrics);

}  // namespace TabularText
