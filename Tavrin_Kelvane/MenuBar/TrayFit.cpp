/*
 * Chooses how much of a label a tray's room can show and draws that form. paintTrayLabel gives
 * trayLayout the sizes and a measuring function, gets back rectangles counted from the room's
 * corner, and paints either the image or the symbol with its figure. trayLayout goes from the
 * fullest form to the barest, and its two helpers return nothing when their form does not fit. The
 * font that measures the figure must also draw it, or the text would not match its box.
 */
#include "Tavrin_Kelvane/MenuBar/TrayFit.hpp"

#include "Tavrin_Kelvane/MenuBar/BarPartView.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/MenuBar/TabularText.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Between a symbol and the figure beside it.
constexpr double figureGap = 2;

QRectF centred(QSizeF size, const QRectF& in) {
    return QRectF(QPointF(in.left() + (in.width() - size.width()) / 2, in.top() + (in.height() - size.height()) / 2),
                  size);
}

// Symbol and figure side by side, centred in the room as one row and each centred in the row's
// height. Nothing when the symbol would fall under trayMinimumSymbol or the row would be too wide
// or high.
std::optional<TrayLayout> besideFigure(const QString& figure, double width, double height, const QRectF& room) {
    const double side = std::min(room.height(), symbolSide(labelFontPoints));
    if (side < trayMinimumSymbol || height > room.height() || side + figureGap + width > room.width()) return std::nullopt;
    const QRectF row = centred(QSizeF(side + figureGap + width, std::max(side, height)), room);
    TrayLayout layout{TrayFit::symbolBesideFigure, {}, {}, {}, figure};
    layout.symbol = QRectF(row.left(), row.top() + (row.height() - side) / 2, side, side);
    layout.figureBox = QRectF(row.left() + side + figureGap, row.top() + (row.height() - height) / 2, width, height);
    return layout;
}

std::optional<TrayLayout> overFigure(const QString& figure, double width, double height, const QRectF& room) {
    // The symbol gets only the height the figure leaves: in a room 22 high a figure 13 high leaves
    // 9, enough for the minimum of 8, while one 15 high leaves 7 and is refused.
    const double side = std::min(room.height() - height, symbolSide(labelFontPoints));
    if (side < trayMinimumSymbol || width > room.width()) return std::nullopt;
    const QRectF column = centred(QSizeF(std::max(side, width), side + height), room);
    TrayLayout layout{TrayFit::symbolOverFigure, {}, {}, {}, figure};
    layout.symbol = QRectF(column.left() + (column.width() - side) / 2, column.top(), side, side);
    layout.figureBox = QRectF(column.left() + (column.width() - width) / 2, column.top() + side, width, height);
    return layout;
}

}  // namespace

// Scans digits, periods and commas, then steps back over trailing separators, so "12, x" gives
// "12" and not "12,".
QString figureNumber(const QString& figure) {
    qsizetype end = 0;
    while (end < figure.size() && (figure[end].isDigit() || figure[end] == u'.' || figure[end] == u',')) ++end;
    while (end > 0 && !figure[end - 1].isDigit()) --end;
    return end == 0 ? figure : figure.left(end);
}

TrayLayout trayLayout(QSizeF whole, const QString& figure, QSizeF room,
                      const std::function<double(const QString&)>& figureWidth, double figureHeight) {
    const QRectF box(QPointF(0, 0), room);
    if (!whole.isEmpty() && whole.width() <= room.width() && whole.height() <= room.height()) {
        // Both ratios are at least 1 here, so the label never shrinks. A label of 40 × 16 in a
        // room of 60 × 32 has ratios 1.5 and 2 and grows by 1.5, unless menuBarScale is lower.
        const double scale = std::min({room.width() / whole.width(), room.height() / whole.height(), menuBarScale});
        return {TrayFit::whole, centred(whole * scale, box), {}, {}, {}};
    }
    if (!figure.isEmpty()) {
        QStringList tries{figure};
        if (figureNumber(figure) != figure) tries.append(figureNumber(figure));
        // The figure with its unit is tried beside and under the symbol before the bare number
        // gets its turn, so the unit is dropped only when neither arrangement can hold it.
        for (const QString& text : tries) {
            const double width = figureWidth(text);
            if (auto layout = besideFigure(text, width, figureHeight, box)) return *layout;
            if (auto layout = overFigure(text, width, figureHeight, box)) return *layout;
        }
    }
    // A new TrayLayout already says symbolAlone and has an empty figure, which keeps the painter
    // from drawing text.
    TrayLayout alone;
    const double side = std::min(room.width(), room.height());
    alone.symbol = centred(QSizeF(side, side), box);
    return alone;
}

QFont trayFigureFont() {
    QFont font;
    // Sized in pixels because the tray's room is measured in them; at least 1, as QFont takes no
    // pixel size of 0.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(
                                      TavrinDesign::scaledPoints(TavrinDesign::TextStyle::caption2, font)))));
    return font;
}

void paintTrayLabel(QPainter& painter, const QRectF& room, const QImage& whole, const ShortLabel& shortLabel,
                    const QColor& foreground) {
    const QFont font = trayFigureFont();
    const QFontMetricsF metrics(font);
    const TrayLayout layout =
        trayLayout(whole.deviceIndependentSize(), QString::fromStdString(shortLabel.figure), room.size(),
                   [&](const QString& text) { return TabularText::width(text, metrics); }, metrics.height());
    painter.save();
    painter.translate(room.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (layout.fit == TrayFit::whole) {
        painter.drawImage(layout.whole, whole);
    } else {
        painter.fillPath(BarSymbols::path(shortLabel.symbol, layout.symbol), foreground);
        if (!layout.figure.isEmpty()) {
            painter.setFont(font);
            painter.setPen(foreground);
            // The text is placed by its baseline, which lies one ascent below the top of the box.
            TabularText::draw(painter, QPointF(layout.figureBox.left(), layout.figureBox.top() + metrics.ascent()),
                              layout.figure);
        }
    }
    painter.restore();
}
