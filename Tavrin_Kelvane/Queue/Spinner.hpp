#pragma once
// A small turning arc that says work is under way.

#include <QWidget>

class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent);
    // Where the arc starts now, in degrees: it moves while the spinner turns.
    int angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int angle_ = 0;
};
