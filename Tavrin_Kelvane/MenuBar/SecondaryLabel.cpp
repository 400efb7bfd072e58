/*
 * Keeps a label's text colour derived from its parent's palette, recomputing it on construction,
 * on palette changes and when a colour function is set.
 */
#include "Tavrin_Kelvane/MenuBar/SecondaryLabel.hpp"

#include "TavrinDesign/Foreground.hpp"

#include <QEvent>

SecondaryLabel::SecondaryLabel(const QString& text, QWidget* parent) : TavrinDesign::KeptLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    recolour();
}

void SecondaryLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) recolour();
    QLabel::changeEvent(event);
}

void SecondaryLabel::setColour(Colour colour) {
    colour_ = std::move(colour);
    recolour();
}

void SecondaryLabel::recolour() {
    // From the parent's palette: this label's own already holds the colour it was given.
    const QPalette& from = parentWidget() ? parentWidget()->palette() : palette();
    const QColor color = colour_ ? colour_(from) : TavrinDesign::secondaryForeground(from);
    // setPalette raises another PaletteChange, which leads back here; the equal colour then ends
    // the recursion.
    if (palette().color(QPalette::WindowText) == color) return;
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}
