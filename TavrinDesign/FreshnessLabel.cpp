/*
 * Keeps a one-line freshness note in step with the clock and draws it. The timer, new data and a
 * locale change all lead to refresh, which settles the moment, builds the items and compares them
 * with those shown. Only a difference drops the cached picture, renews the accessible name and
 * asks for layout and repaint. Painting goes through that cache, and draw places the shown items
 * with the same widths that sizeHint adds up.
 */
#include "TavrinDesign/FreshnessLabel.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "TavrinDesign/Symbols.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace TavrinDesign {

namespace {
constexpr double labelSpacing = 4.0;
}

// Two weights of one caption size, so that measuring and drawing agree on the fonts.
struct TavrinFreshness::Fonts {
    QFont regular;
    QFont bold;
};

TavrinFreshness::TavrinFreshness(QDateTime updated, QString source, double staleAfter,
                                 std::optional<QDateTime> fixedNow, QWidget* parent)
    : QWidget(parent),
      updated_(std::move(updated)),
      source_(std::move(source)),
      staleAfter_(staleAfter),
      fixedNow_(std::move(fixedNow)) {
    enableAccessibleElements();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ticks_.setInterval(refreshIntervalMs);
    QObject::connect(&ticks_, &QTimer::timeout, this, [this] { refresh(); });
    // With a fixed moment the passing of time changes nothing, so no timer runs.
    if (!fixedNow_) ticks_.start();
    // shown_ is still empty and items returns at least three entries, so this first call always
    // fills the row and the name.
    refresh();
}

void TavrinFreshness::setUpdated(QDateTime updated, std::optional<QDateTime> fixedNow) {
    updated_ = std::move(updated);
    fixedNow_ = std::move(fixedNow);
    // A timer that is already running is left alone, since start would begin its minute anew.
    if (fixedNow_) ticks_.stop();
    else if (!ticks_.isActive()) ticks_.start();
    refresh();
}

void TavrinFreshness::refresh() {
    // Must come before items, which reads now_ and not the clock.
    now_ = fixedNow_ ? *fixedNow_ : QDateTime::currentDateTime();
    std::vector<FreshnessItem> now = items();
    // The clock moves on every second; the words change far less often.
    if (now == shown_) return;
    shown_ = std::move(now);
    picture_.invalidate();
    setAccessibleName(freshnessSpokenText(shown_));
    updateGeometry();
    update();
}

bool TavrinFreshness::isStale() const { return TavrinDesign::isStale(updated_, now_, staleAfter_); }

// Working from now_ keeps the size hint, isStale and the drawn row at the same moment between two
// refreshes.
std::vector<FreshnessItem> TavrinFreshness::items() const {
    return freshnessItems(updated_, source_, staleAfter_, now_, locale());
}

TavrinFreshness::Fonts TavrinFreshness::fonts() const {
    const QFont regular = fontOfSize(font(), scaledPoints(TextStyle::caption, font()));
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    return {regular, bold};
}

double TavrinFreshness::itemWidth(const FreshnessItem& item, const Fonts& f) const {
    switch (item.kind) {
        // The sign carries no text; it takes a square with the line height as its side, as draw
        // does.
        case FreshnessItem::Kind::warningSymbol: return QFontMetricsF(f.regular).height();
        case FreshnessItem::Kind::emphasis: return QFontMetricsF(f.bold).horizontalAdvance(item.text);
        case FreshnessItem::Kind::text:
        case FreshnessItem::Kind::separator: break;
    }
    return QFontMetricsF(f.regular).horizontalAdvance(item.text);
}

QSize TavrinFreshness::sizeHint() const {
    const Fonts f = fonts();
    const std::vector<FreshnessItem> row = items();
    double width = 0.0;
    for (const FreshnessItem& item : row) width += itemWidth(item, f);
    // Gaps lie only between items: a fresh row of 3 adds 2 × 4 = 8, a stale row of 6 adds 20. The
    // row must not be empty, because size() is unsigned and 0 - 1 would wrap.
    width += labelSpacing * double(row.size() - 1);
    return {int(std::ceil(width)), int(std::ceil(QFontMetricsF(f.bold).height()))};
}

void TavrinFreshness::paintEvent(QPaintEvent*) {
    picture_.paint(*this, [this](QPainter& painter) { draw(painter); });
}

void TavrinFreshness::draw(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const Fonts f = fonts();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const double lineHeight = QFontMetricsF(f.regular).height();
    // The row runs from the leading edge: left to right, or right to left.
    double x = rightToLeft ? width() : 0.0;
    for (const FreshnessItem& item : shown_) {
        const double w = itemWidth(item, f);
        // In a right-to-left row x is the item's right edge. At a width of 200 a first item of 50
        // covers 150 to 200, and the next one ends at 146.
        const QRectF box(rightToLeft ? x - w : x, 0.0, w, height());
        if (item.kind == FreshnessItem::Kind::warningSymbol) {
            const QRectF icon(box.left(), (height() - lineHeight) / 2.0, lineHeight, lineHeight);
            painter.fillPath(symbolPath(Symbol::exclamationmarkTriangleFill, icon.adjusted(1, 1, -1, -1)),
                             StatusColors::orange.resolved(*this));
        } else {
            const bool emphasis = item.kind == FreshnessItem::Kind::emphasis;
            painter.setFont(emphasis ? f.bold : f.regular);
            painter.setPen(emphasis ? primaryForeground(palette()) : secondaryForeground(palette()));
            painter.drawText(box, Qt::AlignVCenter | Qt::AlignHCenter, item.text);
        }
        x += (rightToLeft ? -1.0 : 1.0) * (w + labelSpacing);
    }
}

void TavrinFreshness::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        // An emptied shown_ makes the comparison in refresh fail, so the note is rebuilt even if
        // the new locale yields the same words.
        shown_.clear();
        refresh();
    }
    // A new font alters widths but not words, so refresh would see no difference; the picture and
    // the size hint are renewed directly.
    if (event->type() == QEvent::FontChange) {
        picture_.invalidate();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

}  // namespace TavrinDesign
