#pragma once
// A plain button over a whole row of other widgets: its full rectangle, the room between
// the parts included, takes the click; the parts only draw. Lay the parts out in it as in
// any widget.

#include <QAbstractButton>

class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void childEvent(QChildEvent* event) override;
};
