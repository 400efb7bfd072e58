#pragma once
// A small panel that floats above other windows without taking the focus: frameless,
// outlined, moved by dragging its background.

#include <QWidget>

class FloatingPanel : public QWidget {
public:
    FloatingPanel();
    // Makes `content` the panel's one child; the panel takes its size.
    void hold(QWidget* content);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
