#pragma once
// A plain-text label in the secondary foreground of the window it sits in, following
// light and dark as its parent's palette changes.

#include "TavrinDesign/KeptWidgets.hpp"

class SecondaryLabel : public TavrinDesign::KeptLabel {
public:
    SecondaryLabel(const QString& text, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();
};
