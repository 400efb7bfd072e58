#pragma once
// A small panel that floats above other windows without taking the focus: frameless,
// outlined, moved by dragging its background.

#include <QWidget>

class FloatingPanel : public QWidget {
public:
    FloatingPanel();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
