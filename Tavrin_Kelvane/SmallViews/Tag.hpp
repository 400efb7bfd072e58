#pragma once
// A small coloured label: bold caption2 text in the tag's colour on a rounded rectangle
// of the same colour at one fifth strength.

#include "TavrinDesign/AdaptiveColor.hpp"

#include <QWidget>

class Tag : public QWidget {
public:
    static constexpr int paddingX = 4;
    static constexpr int paddingY = 1;
    static constexpr double radius = 3;
    static constexpr double fillOpacity = 0.2;

    Tag(const QString& text, TavrinDesign::AdaptiveColor color, QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] QColor color() const { return color_.resolved(*this); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] QFont textFont() const;

    QString text_;
    TavrinDesign::AdaptiveColor color_;
};
