#pragma once
// A plain-text label in the secondary foreground of the window it sits in, following
// light and dark as its parent's palette changes; a label given a colour of its own
// follows light and dark in that colour instead.

#include "TavrinDesign/KeptWidgets.hpp"

#include <QColor>
#include <QPalette>

#include <functional>

class SecondaryLabel : public TavrinDesign::KeptLabel {
public:
    // The colour for a palette (the parent's, or the label's own without a parent).
    using Colour = std::function<QColor(const QPalette&)>;

    SecondaryLabel(const QString& text, QWidget* parent);

    // Draws the text in `colour` from now on, through every change of the palette.
    void setColour(Colour colour);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    Colour colour_;
};
