/*
 * Builds a label that shows its text literally, taking the font from the style and the colour from
 * the tint.
 */
#include "Tavrin_Kelvane/Access/AccessLabel.hpp"

#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"

QLabel* accessLabel(const QString& text, TavrinDesign::TextStyle style, Tint tint, bool wraps, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wraps);
    QFont font = TavrinDesign::fontOfStyle(label->font(), style);
    if (style == TavrinDesign::TextStyle::headline) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    // Secondary is a palette role, so it follows later palette changes; the tints handled below
    // are fixed from the palette the label has now.
    if (tint == Tint::secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    } else if (tint != Tint::primary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QueueWidgets::color(tint, palette));
        label->setPalette(palette);
    }
    return label;
}
