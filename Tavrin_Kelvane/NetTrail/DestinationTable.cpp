/*
 * Paints a table of five columns by hand, one widget for all rows, with an outlined badge after
 * names marked as new. metrics() measures the fonts, heights and column widths afresh for every
 * size hint, paint and tooltip, so all of them agree after a font change without a cache to
 * invalidate. The figures' columns keep their full width, and the name column takes the rest and
 * shortens its text. Rows follow each other at a fixed step, which event() uses in reverse to find
 * the row under the pointer.
 */
#include "Tavrin_Kelvane/NetTrail/DestinationTable.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <array>

namespace {

constexpr int columnGap = 16;
constexpr int rowGap = 4;
constexpr int badgeGap = 4;

// Built once, on first use; measuring and painting take the headings from the same array.
const std::array<QString, 5>& heads() {
    static const std::array<QString, 5> texts{QStringLiteral("Сервис или сеть"), QStringLiteral("Соединений"),
                                              QStringLiteral("Принято"), QStringLiteral("Отправлено"),
                                              QStringLiteral("Последнее")};
    return texts;
}

QString badgeText() { return QStringLiteral("новый"); }

}  // namespace

struct DestinationTable::Metrics {
    QFont caption, body, badge;
    int captionHeight = 0;
    int rowHeight = 0;
    int badgeWidth = 0;
    std::array<int, 5> widths{};  // the figures' columns at their widest; [0] the widest name with its badge
};

DestinationTable::DestinationTable(std::vector<Row> rows, QWidget* parent) : QWidget(parent), rows_(std::move(rows)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(false);
}

// Each column starts at the width of its heading and grows to its widest cell, so a table without
// rows is still wide enough for its headings. Names are measured in full here; shortening happens
// only while painting.
DestinationTable::Metrics DestinationTable::metrics() const {
    Metrics m;
    m.caption = TavrinDesign::fontOfStyle(font(), TavrinDesign::TextStyle::caption);
    m.body = font();
    m.badge = m.caption;
    m.badge.setWeight(QFont::DemiBold);
    const QFontMetrics caption(m.caption), body(m.body), badge(m.badge);
    m.captionHeight = caption.height();
    // The painted badge is its font's height plus 2, so the 4 added here leave at least one pixel
    // free above and below it.
    m.rowHeight = std::max(body.height(), badge.height() + 4);
    // The 14 pixels are shared by both sides, which leaves 7 between the centred word and each end
    // of the outline.
    m.badgeWidth = badge.horizontalAdvance(badgeText()) + 14;
    for (int c = 0; c < 5; ++c) m.widths[static_cast<std::size_t>(c)] = caption.horizontalAdvance(heads()[static_cast<std::size_t>(c)]);
    for (const Row& row : rows_) {
        const int name = body.horizontalAdvance(row.label) + (row.newOwner ? badgeGap + m.badgeWidth : 0);
        m.widths[0] = std::max(m.widths[0], name);
        const QString figures[] = {row.connections, row.received, row.sent, row.last};
        for (int c = 1; c < 5; ++c) {
            m.widths[static_cast<std::size_t>(c)] =
                std::max(m.widths[static_cast<std::size_t>(c)], body.horizontalAdvance(figures[c - 1]));
        }
    }
    return m;
}

// Each row brings the gap above it, and none follows the last. With a caption of 14 and rows of
// 20, three rows need 14 + 3 * 24 = 86, which is where painting ends.
QSize DestinationTable::sizeHint() const {
    const Metrics m = metrics();
    int width = 0;
    for (int w : m.widths) width += w;
    width += 4 * columnGap;
    const int rows = static_cast<int>(rows_.size());
    return {width, m.captionHeight + rows * (m.rowHeight + rowGap)};
}

// Only the name column may shrink, down to about eight average characters. The height is the same
// as in sizeHint(), because rows never wrap.
QSize DestinationTable::minimumSizeHint() const {
    const Metrics m = metrics();
    int figures = 0;
    for (int c = 1; c < 5; ++c) figures += m.widths[static_cast<std::size_t>(c)];
    return {figures + 4 * columnGap + QFontMetrics(m.body).averageCharWidth() * 8, sizeHint().height()};
}

void DestinationTable::paintEvent(QPaintEvent*) {
    const Metrics m = metrics();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = TavrinDesign::secondaryForeground(palette());
    // Column c's span from the leading edge: the name takes what the figures leave.
    int figures = 0;
    for (int c = 1; c < 5; ++c) figures += m.widths[static_cast<std::size_t>(c)] + columnGap;
    // With a width of 500 and figures 80, 60, 60 and 70 wide, the columns and their gaps take 334
    // and the name gets 166. The first figure then starts at 182 and the last ends exactly at 500.
    // In a widget narrower than the figures the name's width stops at 0.
    const int nameWidth = std::max(0, width() - figures);
    std::array<std::pair<int, int>, 5> spans{};
    spans[0] = {0, nameWidth};
    int at = nameWidth;
    for (int c = 1; c < 5; ++c) {
        at += columnGap;
        spans[static_cast<std::size_t>(c)] = {at, m.widths[static_cast<std::size_t>(c)]};
        at += m.widths[static_cast<std::size_t>(c)];
    }
    auto box = [&](int c, int top, int height) {
        const auto [from, span] = spans[static_cast<std::size_t>(c)];
        // Spans are counted from the leading edge, so right-to-left layouts mirror them here: a
        // span of 80 starting at 182 in a width of 500 has its left edge at 238.
        const int left = rtl ? width() - from - span : from;
        return QRect(left, top, span, height);
    };
    // Leading for the names, trailing for the figures, in either direction.
    auto align = [&](int c) {
        const bool leading = c == 0;
        return static_cast<int>(Qt::AlignVCenter) | ((leading != rtl) ? Qt::AlignLeft : Qt::AlignRight);
    };

    painter.setFont(m.caption);
    painter.setPen(secondary);
    for (int c = 0; c < 5; ++c) painter.drawText(box(c, 0, m.captionHeight), align(c), heads()[static_cast<std::size_t>(c)]);

    const QFontMetrics body(m.body);
    int top = m.captionHeight + rowGap;
    for (const Row& row : rows_) {
        painter.setFont(m.body);
        painter.setPen(primary);
        // The badge's room is taken off before shortening, so a long name gives way and the badge
        // still fits in the column.
        const int room = nameWidth - (row.newOwner ? badgeGap + m.badgeWidth : 0);
        const QString name = body.elidedText(row.label, Qt::ElideMiddle, std::max(0, room));
        const QRect nameBox = box(0, top, nameWidth);
        painter.drawText(QRect(nameBox.x(), top, nameBox.width(), m.rowHeight), align(0), name);
        if (row.newOwner) {
            // Measured on the shortened name, so the badge follows the words as drawn and does not
            // sit at the column's end.
            const int nameEnd = body.horizontalAdvance(name) + badgeGap;
            // QRect::right() is one less than the true edge, hence the added 1 in the mirrored
            // case.
            const int left = rtl ? nameBox.right() + 1 - nameEnd - m.badgeWidth : nameBox.left() + nameEnd;
            const int badgeHeight = QFontMetrics(m.badge).height() + 2;
            // The pen reaches half a pixel beyond the rectangle on each side, so the half-pixel
            // inset keeps the outline within the badge's measured size.
            const QRectF badge(left + 0.5, top + (m.rowHeight - badgeHeight) / 2.0 + 0.5, m.badgeWidth - 1.0,
                               badgeHeight - 1.0);
            const QColor amber = TavrinDesign::TavrinTokens::Palette::amber.resolved(palette());
            QColor edge = amber;
            edge.setAlphaF(0.6f);
            painter.setPen(QPen(edge, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(badge, badge.height() / 2, badge.height() / 2);
            painter.setPen(amber);
            painter.setFont(m.badge);
            painter.drawText(badge, Qt::AlignCenter, badgeText());
            // The badge changed the font; the figures that follow were measured in the body font
            // and must be drawn in it.
            painter.setFont(m.body);
        }
        const QString figures[] = {row.connections, row.received, row.sent, row.last};
        for (int c = 1; c < 5; ++c) {
            painter.setPen(c == 4 ? secondary : primary);
            painter.drawText(box(c, top, m.rowHeight), align(c), figures[c - 1]);
        }
        top += m.rowHeight + rowGap;
    }
}

bool DestinationTable::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const Metrics m = metrics();
    const auto* help = static_cast<QHelpEvent*>(event);
    const int y = help->pos().y() - m.captionHeight - rowGap;
    // Negative positions are sorted out before dividing, because integer division rounds towards
    // zero and -5 / 24 would point at the first row. With rows of 20, a y of 47 gives row 1, and
    // the gap below a row counts as part of it.
    const int index = y < 0 ? -1 : y / (m.rowHeight + rowGap);
    if (index >= 0 && index < static_cast<int>(rows_.size()) && !rows_[static_cast<std::size_t>(index)].addresses.isEmpty()) {
        QToolTip::showText(help->globalPos(), rows_[static_cast<std::size_t>(index)].addresses, this);
    } else {
        QToolTip::hideText();
        // An ignored tooltip event passes on to the parent widget, which may have a tip of its own
        // for the place.
        event->ignore();
    }
    return true;
}
