#pragma once
// Small widgets the move window draws with: a one-line text cut in the middle when it does
// not fit, and a column that is shown whole when it fits and scrolls when it does not.

#include "Tavrin_Kelvane/Queue/Tint.hpp"

#include <QScrollArea>
#include <QWidget>

class MiddleCutText : public QWidget {
public:
    MiddleCutText(const QString& text, const QFont& font, Tint tint, QWidget* parent);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Tint tint_;
};

// Asks for its content's whole size, so a window fitted to it shows everything while the
// screen allows; in less room it scrolls vertically.
class FitOrScroll : public QScrollArea {
public:
    FitOrScroll(QWidget* content, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
