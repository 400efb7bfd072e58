#include "Tavrin_Kelvane/MenuBar/TabularText.hpp"

#include <QPainter>

#include <algorithm>

namespace TabularText {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

double digitWidth(const QFontMetricsF& metrics) {
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

// Calls `run` for each stretch of digits and each stretch of other characters, in order.
template <typename Run>
void forEachRun(const QString& text, Run run) {
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isDigit(text[start]);
        qsizetype end = start + 1;
        while (end < text.size() && isDigit(text[end]) == digits) ++end;
        run(QStringView(text).mid(start, end - start), digits);
        start = end;
    }
}

}  // namespace

double width(const QString& text, const QFontMetricsF& metrics) {
    const double cell = digitWidth(metrics);
    double total = 0;
    forEachRun(text, [&](QStringView run, bool digits) {
        total += digits ? cell * static_cast<double>(run.size()) : metrics.horizontalAdvance(run.toString());
    });
    return total;
}

void draw(QPainter& painter, QPointF origin, const QString& text) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double cell = digitWidth(metrics);
    double x = origin.x();
    forEachRun(text, [&](QStringView run, bool digits) {
        if (!digits) {
            painter.drawText(QPointF(x, origin.y()), run.toString());
            x += metrics.horizontalAdvance(run.toString());
            return;
        }
        for (QChar digit : run) {
            // Each digit centred in its cell.
            painter.drawText(QPointF(x + (cell - metrics.horizontalAdvance(digit)) / 2, origin.y()), QString(digit));
            x += cell;
        }
    });
}

}  // namespace TabularText
