#pragma once
// A small filled circle: the dot before a label, a verdict or a row. Its colour is asked
// of the palette at every paint, so it follows light and dark; it stands centred in the
// height it is given.

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>

class ColorDot : public QWidget {
public:
    using Color = std::function<QColor(const QPalette&)>;

    // A dot `side` pixels wide in a widget `height` pixels high (at least `side`).
    ColorDot(int side, Color color, QWidget* parent, int height = 0);
    // A dot of one colour whatever the palette.
    ColorDot(int side, QColor color, QWidget* parent, int height = 0);

    void setColor(Color color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int side_;
    Color color_;
};
