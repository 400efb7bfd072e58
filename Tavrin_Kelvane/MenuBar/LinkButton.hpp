#pragma once
// A button drawn as a link: its text alone, in the product's accent colour, underlined
// while the pointer is over it.

#include "TavrinDesign/PaintCache.hpp"

#include <QPushButton>

class LinkButton : public QPushButton {
    Q_OBJECT

public:
    LinkButton(const QString& text, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TavrinDesign::PaintCache picture_;
};
