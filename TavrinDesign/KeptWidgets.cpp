/*
 * Paints a label and two kinds of button through a picture each widget keeps. Every paint event
 * first sums up what the drawing depends on, then hands PaintCache that sum with a function that
 * draws the widget. The buttons leave the drawing to the style, while the label lays out its
 * pixmap, plain text or rich text itself. Whatever a drawing newly depends on has to join its sum,
 * or an outdated picture could be shown.
 */
#include "TavrinDesign/KeptWidgets.hpp"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

namespace TavrinDesign {

namespace {

// Sums what both buttons have in common; each paint event then mixes in the fields its own option
// adds.
std::size_t stateContent(const QStyleOption& option, const QString& text, const QIcon& icon, const QSize& iconSize,
                         const QFont& font) {
    std::size_t sum = 0;
    mixContent(sum, static_cast<std::size_t>(option.state.toInt()));
    mixContent(sum, qHash(text));
    mixContent(sum, static_cast<std::size_t>(icon.cacheKey()));
    // Width and height take separate bits, so 16 by 32 and 32 by 16 give different values.
    mixContent(sum, static_cast<std::size_t>(iconSize.width()) << 16 | static_cast<std::size_t>(iconSize.height()));
    mixContent(sum, qHash(font.key()));
    return sum;
}

}  // namespace

// ---- KeptLabel

std::size_t KeptLabel::content() const {
    std::size_t sum = 0;
    mixContent(sum, qHash(text()));
    mixContent(sum, static_cast<std::size_t>(pixmap().cacheKey()));
    mixContent(sum, static_cast<std::size_t>(alignment().toInt()));
    mixContent(sum, static_cast<std::size_t>(textFormat()));
    mixContent(sum, wordWrap() ? 1 : 2);
    mixContent(sum, isEnabled() ? 3 : 4);
    // An indent of -1, Qt's default, is cut to 65535; unmasked, its sign bits would cover the
    // margin.
    mixContent(sum, static_cast<std::size_t>(margin()) << 16 | static_cast<std::size_t>(indent() & 0xffff));
    mixContent(sum, qHash(font().key()));
    mixContent(sum, static_cast<std::size_t>(static_cast<unsigned>(foregroundRole())));
    const QRect inside = contentsRect();
    mixContent(sum, static_cast<std::size_t>(inside.x()) << 16 | static_cast<std::size_t>(inside.y()));
    return sum;
}

void KeptLabel::paintEvent(QPaintEvent*) {
    picture_.paint(*this, content(), [this](QPainter& painter) { draw(painter); });
}

// Draws the frame first, then a pixmap, plain text or rich text inside the margins. A pixmap ends
// the drawing, so the indent affects text alone.
void KeptLabel::draw(QPainter& painter) {
    drawFrame(&painter);
    QRect inside = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (const QPixmap shown = pixmap(); !shown.isNull()) {
        style()->drawItemPixmap(&painter, inside, QStyle::visualAlignment(layoutDirection(), alignment()), shown);
        return;
    }
    const QString shown = text();
    if (shown.isEmpty()) return;
    // An indent is taken on the side the text is aligned to.
    if (indent() > 0) {
        // Left and right are mirrored here for a right-to-left layout: a left-aligned label with
        // an indent of 12 loses those 12 at its right edge. An alignment marked absolute stays as
        // it is.
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (align & Qt::AlignLeft) inside.setLeft(inside.left() + indent());
        if (align & Qt::AlignRight) inside.setRight(inside.right() - indent());
        if (align & Qt::AlignTop) inside.setTop(inside.top() + indent());
        if (align & Qt::AlignBottom) inside.setBottom(inside.bottom() - indent());
    }
    const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(shown));
    if (!rich) {
        // Plain text is aligned by its own direction, not the widget's; the flag added below makes
        // the painter lay it out in that same direction.
        const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment()));
        if (wordWrap()) flags |= Qt::TextWordWrap;
        flags |= direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft;
        style()->drawItemText(&painter, inside, flags, palette(), isEnabled(), shown, foregroundRole());
        return;
    }
    // As the plain label lays rich text out: its own alignment, not mirrored, and the
    // paragraphs' direction from their words.
    QTextDocument document;
    // A document has a margin of its own by default, which would shift the text away from the
    // label's edge.
    document.setDocumentMargin(0);
    document.setDefaultFont(font());
    QTextOption option = document.defaultTextOption();
    option.setAlignment(alignment());
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::ManualWrap);
    document.setDefaultTextOption(option);
    document.setHtml(shown);
    // The width has to be set before the height is read, since wrapping decides how many lines
    // there are.
    document.setTextWidth(inside.width());
    const double height = document.documentLayout()->documentSize().height();
    double top = inside.top();
    // Text 30 high in a space of 40 starts 5 down; text higher than the space starts at the top
    // instead of above it.
    if (alignment() & Qt::AlignVCenter) top += std::max((inside.height() - height) / 2, 0.0);
    else if (alignment() & Qt::AlignBottom) top += std::max(inside.height() - height, 0.0);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The document layout paints with the palette's Text colour, so an enabled label's own role is
    // copied there.
    if (foregroundRole() != QPalette::Text && isEnabled())
        context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    painter.save();
    painter.translate(inside.left(), top);
    // The clip starts at zero because the painter has already been moved to the text's corner.
    context.clip = QRectF(0, 0, inside.width(), inside.height());
    painter.setClipRect(context.clip);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

// ---- KeptPushButton

void KeptPushButton::paintEvent(QPaintEvent*) {
    // The option is filled before the sum is taken, so the sum and the drawing read the same
    // state.
    QStyleOptionButton option;
    initStyleOption(&option);
    std::size_t sum = stateContent(option, option.text, option.icon, option.iconSize, font());
    mixContent(sum, static_cast<std::size_t>(option.features.toInt()));
    // The function borrows the option by reference, so it must not outlive this call.
    picture_.paint(*this, sum, [&](QPainter& painter) { style()->drawControl(QStyle::CE_PushButton, &option, &painter, this); });
}

// ---- KeptToolButton

void KeptToolButton::paintEvent(QPaintEvent*) {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    std::size_t sum = stateContent(option, option.text, option.icon, option.iconSize, font());
    mixContent(sum, static_cast<std::size_t>(option.features.toInt()));
    mixContent(sum, static_cast<std::size_t>(option.toolButtonStyle) << 8 | static_cast<std::size_t>(option.arrowType));
    mixContent(sum, static_cast<std::size_t>(option.subControls.toInt()) << 16 |
                        static_cast<std::size_t>(option.activeSubControls.toInt()));
    // The overlay is part of the same kept picture, so a change in it has to change the sum too.
    mixContent(sum, overContent());
    picture_.paint(*this, sum, [&](QPainter& painter) {
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);
        drawOver(painter);
    });
}

}  // namespace TavrinDesign
