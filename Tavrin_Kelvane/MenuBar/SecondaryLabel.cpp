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

void SecondaryLabel::recolour() {
    // From the parent's text colour: this label's own is already the secondary one.
    const QColor color = TavrinDesign::secondaryForeground(parentWidget() ? parentWidget()->palette() : palette());
    if (palette().color(QPalette::WindowText) == color) return;
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}
