#pragma once
// The rounded container of every block of the monitor page: its content padded on every
// side, as wide as offered, on the card surface with corners of 18 points.

#include <QWidget>

class QVBoxLayout;

class OverviewCard : public QWidget {
public:
    static constexpr double radius = 18;

    OverviewCard(int padding, QWidget* parent = nullptr);
    // Where the content goes: a vertical stack with the spacing given.
    QVBoxLayout* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* content_;
};
