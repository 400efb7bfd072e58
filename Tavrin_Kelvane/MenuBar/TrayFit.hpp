#pragma once
// How a menu-bar label fits the room a tray gives its item, in the tray's pixels (one to
// a point). The whole label when it fits, grown with the room up to the resolution it was
// drawn at. Otherwise what stays readable at that size: the short label's symbol and,
// when it fits at the design system's smallest text, its figure beside the symbol or
// under it; else the symbol alone, filling the room. A figure too wide with its unit is
// tried as its number alone ("100%" as "100"). The full figures stay in the item's
// tooltip and the popover.

#include "Tavrin_Kelvane/MenuBar/BarLabel.hpp"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

enum class TrayFit { whole, symbolBesideFigure, symbolOverFigure, symbolAlone };

struct TrayLayout {
    TrayFit fit = TrayFit::symbolAlone;
    // Where the whole label goes (whole only).
    QRectF whole;
    // The symbol's square and the figure's box, and the figure as drawn.
    QRectF symbol;
    QRectF figureBox;
    QString figure;
};

// The smallest symbol worth drawing beside a figure; smaller, the symbol goes alone.
inline constexpr double trayMinimumSymbol = 8;

// The layout of a label whose whole form is `whole` points in `room`. `figureWidth`
// measures a figure at the smallest text, whose lines are `figureHeight` high.
TrayLayout trayLayout(QSizeF whole, const QString& figure, QSizeF room,
                      const std::function<double(const QString&)>& figureWidth, double figureHeight);

// The leading number of a figure with its unit left off ("62%" → "62", "1.5 GB" → "1.5");
// the figure itself when it does not start with a digit.
QString figureNumber(const QString& figure);

// The smallest text of the design system, as the tray's figures are drawn in.
QFont trayFigureFont();

// Draws the label into `room`: `whole` is the label's image (any colour, drawn as it is),
// the short form's symbol and figure are filled in `foreground`.
void paintTrayLabel(QPainter& painter, const QRectF& room, const QImage& whole, const ShortLabel& shortLabel,
                    const QColor& foreground);
