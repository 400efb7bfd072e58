#pragma once
// A small turning arc that says work is under way.

#include <QWidget>

class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int angle_ = 0;
};
