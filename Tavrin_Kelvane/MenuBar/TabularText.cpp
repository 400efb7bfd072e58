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

// The pieces a line may end after: the words, each number with the word after it, so
// that no unit starts a line of its own ("19.0 ГБ", never "19.0" above "ГБ").
QStringList pieces(const QString& text) {
    QStringList out;
    for (const QString& word : text.split(u' ')) {
        if (!out.isEmpty() && !out.back().isEmpty() && isDigit(out.back().back()) && !word.isEmpty() &&
            !isDigit(word.front()))
            out.back() += u' ' + word;
        else
            out << word;
    }
    return out;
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
    // The runs stand from left to right as placed here, and each is drawn left to right as
    // well: in a right-to-left painter a run's leading or trailing space would move to its
    // other end (" ГБ" drawn as "ГБ ", the number and its unit run together).
    const Qt::LayoutDirection direction = painter.layoutDirection();
    painter.setLayoutDirection(Qt::LeftToRight);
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
    painter.setLayoutDirection(direction);
}

void drawLines(QPainter& painter, const QStringList& lines, double width, double lineHeight, bool rightToLeft) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    double baseline = metrics.ascent();
    for (const QString& line : lines) {
        const double lineWidth = TabularText::width(line, metrics);
        draw(painter, QPointF(rightToLeft ? width - lineWidth : 0, baseline), line);
        baseline += lineHeight;
    }
}

QStringList lines(const QString& text, double width, const QFontMetricsF& metrics) {
    return lines(pieces(text), QStringLiteral(" "), width, metrics);
}

double widestPiece(const QString& text, const QFontMetricsF& metrics) { return widestPiece(pieces(text), metrics); }

QStringList lines(const QStringList& pieces, const QString& joint, double width, const QFontMetricsF& metrics) {
    QStringList out;
    QString line;
    bool started = false;
    for (const QString& piece : pieces) {
        const QString longer = started ? line + joint + piece : piece;
        if (started && TabularText::width(longer, metrics) > width) {
            out << line;
            line = piece;
        } else {
            line = longer;
        }
        started = true;
    }
    out << line;
    return out;
}

double widestPiece(const QStringList& pieces, const QFontMetricsF& metrics) {
    double widest = 0;
    for (const QString& piece : pieces) widest = std::max(widest, TabularText::width(piece, metrics));
    return widest;
}

}  // namespace TabularText
