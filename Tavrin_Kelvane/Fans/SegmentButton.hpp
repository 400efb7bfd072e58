#pragma once
// A checkable button of a segmented choice, drawn from its own palette at every paint so
// it follows a change between light and dark: the window colour with a mid-tone frame,
// the checked one in the highlight colour.

#include <QPushButton>

class SegmentButton : public QPushButton {
public:
    SegmentButton(const QString& title, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
