/*
 * Draws the symbols and texts of the queue views and tells layouts how much room they need. Each
 * text widget measures with the same font, flags and line breaking that it paints with, so the
 * size it asks for matches what it draws. LineText and WrapText also keep sizes and a painted
 * picture, which have to be dropped when the text or the font changes. PartsText keeps neither and
 * works its lines out anew. Tints become real colours only at paint time, except in SymbolButton,
 * whose icon has its colour fixed in and is made again when the palette changes.
 */
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/MenuBar/TabularText.hpp"
#include "Tavrin_Kelvane/Queue/QueueSymbols.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace QueueWidgets {

using namespace TavrinDesign;

namespace {

constexpr int buttonSymbol = 15;

// Symbols that point along the reading direction turn round in right-to-left text.
bool followsDirection(std::string_view name) { return name == "chevron.forward"; }

int ceilOf(double value) { return static_cast<int>(std::ceil(value)); }

}  // namespace

QColor color(Tint tint, const QPalette& palette) {
    switch (tint) {
        case Tint::primary: return primaryForeground(palette);
        case Tint::secondary: return secondaryForeground(palette);
        case Tint::tertiary: return tertiaryForeground(palette);
        case Tint::green: return StatusColors::green.resolved(palette);
        case Tint::yellow: return StatusColors::yellow.resolved(palette);
        case Tint::orange: return StatusColors::orange.resolved(palette);
        case Tint::red: return StatusColors::red.resolved(palette);
    }
    // Reached only for a value that no case names. Without a default label, compilers can warn
    // when a new tint is left out of the switch.
    return primaryForeground(palette);
}

QIcon symbolIcon(std::string_view name, QColor color, int side, qreal ratio) {
    // The pixmap is sized in device pixels while the painter works in points: side 15 at ratio 2
    // gives 30 by 30 pixels, drawn on as 15 by 15.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, so it is cleared before the symbol is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(QueueSymbols::path(name, QRectF(0, 0, side, side)), color);
    painter.end();
    return QIcon(pixmap);
}

// The name is kept as a view, not a copy, so its characters must outlive the widget, as those of a
// string literal do. The same goes for set().
SymbolView::SymbolView(std::string_view name, Tint tint, int side, QWidget* parent)
    : QWidget(parent), name_(name), tint_(tint) {
    setFixedSize(side, side);
}

void SymbolView::set(std::string_view name, Tint tint) {
    if (name == name_ && tint == tint_) return;
    name_ = name;
    tint_ = tint;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (layoutDirection() == Qt::RightToLeft && followsDirection(name_)) {
        // Together these map x to width - x: in a view 16 wide, 0 lands on 16 and 16 on 0, which
        // mirrors the symbol in place.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    // A square as wide as the view, in the middle of its height.
    const QRectF square(0, (height() - width()) / 2.0, width(), width());
    painter.fillPath(QueueSymbols::path(name_, square), color(tint_, palette()));
}

LineText::LineText(const QString& text, const QFont& font, Tint tint, bool elides, bool tabular, QWidget* parent)
    : QWidget(parent), text_(text), tint_(tint), elides_(elides), tabular_(tabular) {
    setFont(font);
    setAccessibleName(text_);
    // A text that can't elide gets a fixed width, so the layout neither squeezes nor stretches it.
    setSizePolicy(elides ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LineText::setText(const QString& text) {
    if (text == text_) return;
    // Taken before text_ and hint_ change, since afterwards the old size can't be had. With
    // tabular digits, going from 41 to 42 keeps the size and spares the layout a pass.
    const QSize before = sizeHint();
    text_ = text;
    hint_.reset();
    picture_.invalidate();
    setAccessibleName(text_);
    // The layout is asked again only when the text needs another width.
    if (sizeHint() != before) updateGeometry();
    update();
}

QSize LineText::sizeHint() const {
    if (hint_) return *hint_;
    const QFontMetricsF metrics(font());
    const double width = tabular_ ? TabularText::width(text_, metrics) : metrics.horizontalAdvance(text_);
    // Rounded up with one pixel to spare, so a widget given its hint passes the fit test in draw:
    // a width of 57.2 becomes 59.
    hint_ = QSize(ceilOf(width) + 1, ceilOf(metrics.height()));
    return *hint_;
}

void LineText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        hint_.reset();
        picture_.invalidate();
    }
    QWidget::changeEvent(event);
}

QSize LineText::minimumSizeHint() const {
    if (!elides_) return sizeHint();
    const QFontMetricsF metrics(font());
    // An eliding text may shrink to about one wide letter and the ellipsis.
    return QSize(ceilOf(metrics.horizontalAdvance(QStringLiteral("W…"))), ceilOf(metrics.height()));
}

void LineText::paintEvent(QPaintEvent*) {
    picture_.paint(*this, [this](QPainter& painter) { draw(painter); });
}

void LineText::draw(QPainter& painter) const {
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color(tint_, palette()));
    const QFontMetricsF metrics(font());
    // Centres the line in the height: with a height of 20, a font height of 16 and an ascent of
    // 12, the baseline is at 14.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Tabular digits are used only while the whole text fits. Otherwise the ordinary digits below
    // are used, because elidedText measures with those.
    if (tabular_ && TabularText::width(text_, metrics) <= width()) {
        const double w = TabularText::width(text_, metrics);
        TabularText::draw(painter, QPointF(rtl ? width() - w : 0, baseline), text_);
        return;
    }
    const QString shown = elides_ ? metrics.elidedText(text_, Qt::ElideRight, width()) : text_;
    const double w = metrics.horizontalAdvance(shown);
    painter.drawText(QPointF(rtl ? width() - w : 0, baseline), shown);
}

namespace {
const QString partJoint = QStringLiteral(" · ");
}  // namespace

// The text is split at the same joint that lines() puts back between parts. Splitting an empty
// text still gives one empty part.
PartsText::PartsText(const QString& text, const QFont& font, Tint tint, QWidget* parent)
    : QWidget(parent), text_(text), parts_(text.split(partJoint)), tint_(tint) {
    setFont(font);
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Both heightForWidth and paintEvent break the line here, so the height asked for holds the lines
// that are drawn.
QStringList PartsText::lines(int width) const {
    return TabularText::lines(parts_, partJoint, width, QFontMetricsF(font()));
}

int PartsText::lineHeight() const { return ceilOf(QFontMetricsF(font()).height()); }

int PartsText::heightForWidth(int width) const { return lineHeight() * static_cast<int>(lines(width).size()); }

QSize PartsText::sizeHint() const {
    return QSize(ceilOf(TabularText::width(text_, QFontMetricsF(font()))) + 1, lineHeight());
}

QSize PartsText::minimumSizeHint() const {
    // At least as wide as the widest piece, which is what lets breaks fall between parts without
    // cutting one.
    return QSize(ceilOf(TabularText::widestPiece(parts_, QFontMetricsF(font()))) + 1, lineHeight());
}

void PartsText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color(tint_, palette()));
    TabularText::drawLines(painter, lines(width()), width(), lineHeight(), layoutDirection() == Qt::RightToLeft);
}

WrapText::WrapText(const QString& text, const QFont& font, Tint tint, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), tint_(tint), maxLines_(maxLines) {
    setFont(font);
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    heights_.clear();
    picture_.invalidate();
    setAccessibleName(text_);
    updateGeometry();
    update();
}

// Measuring and painting must pass the same flags, or the text could wrap differently from the
// height computed for it.
int WrapText::flags() const {
    // The leading edge is the right one in right-to-left text.
    return Qt::TextWordWrap | Qt::AlignTop | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

int WrapText::heightForWidth(int width) const {
    // Layouts ask again and again for the same widths: the wrapped height is kept per
    // width until the text or the font changes.
    if (auto found = heights_.find(width); found != heights_.end()) return found->second;
    const QFontMetrics metrics(font());
    // The height of 100000 stands for no limit, so the full wrapped height comes back; a width of
    // 0 or less is measured as 1.
    int height = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), flags(), text_).height();
    // With a line spacing of 17 and maxLines_ at 2, a text of five lines gets 34. At 0 there is no
    // cap.
    if (maxLines_ > 0) height = std::min(height, metrics.lineSpacing() * maxLines_);
    // Keeps the map small while a window is being resized: it holds at most nine widths before it
    // starts over.
    if (heights_.size() > 8) heights_.clear();
    heights_[width] = height;
    return height;
}

void WrapText::changeEvent(QEvent* event) {
    // The direction counts as well as the font, because flags() aligns the text by it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        heights_.clear();
        picture_.invalidate();
    }
    QWidget::changeEvent(event);
}

QSize WrapText::sizeHint() const {
    const QFontMetrics metrics(font());
    // A short text asks for its own width; a longer one asks for 360 and the height it wraps to
    // there.
    const int width = std::min(metrics.horizontalAdvance(text_) + 1, 360);
    return QSize(width, heightForWidth(width));
}

QSize WrapText::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(QStringLiteral("WWWWW")), metrics.height());
}

void WrapText::paintEvent(QPaintEvent*) {
    picture_.paint(*this, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color(tint_, palette()));
        // drawText lays out the whole text, so the clip is what hides the lines beyond maxLines_.
        // They are cut without an ellipsis.
        painter.setClipRect(QRect(0, 0, width(), heightForWidth(width())));
        painter.drawText(QRect(0, 0, width(), 100000), flags(), text_);
    });
}

SymbolButton::SymbolButton(std::string_view symbol, const QString& tooltip, const QString& accessibleName,
                           QWidget* parent)
    : QToolButton(parent), symbol_(symbol) {
    setAutoRaise(true);
    setToolTip(tooltip);
    setAccessibleName(accessibleName);
    // The button can be reached with the Tab key, but a click doesn't take the focus from where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(buttonSymbol, buttonSymbol));
    paintSymbol();
}

void SymbolButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) paintSymbol();
    QToolButton::changeEvent(event);
}

void SymbolButton::paintSymbol() {
    // Drawn at twice the icon size whatever the screen; QIcon scales it down where fewer pixels
    // are needed.
    setIcon(symbolIcon(symbol_, primaryForeground(palette()), buttonSymbol, 2));
}

}  // namespace QueueWidgets
