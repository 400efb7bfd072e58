/*
 * Sizes itself from the layout installed on it and keeps clicks for the whole row by making child
 * widgets transparent to the mouse as they are added.
 */
#include "Tavrin_Kelvane/Popover/RowButton.hpp"

#include <QChildEvent>
#include <QLayout>
#include <QPainter>

RowButton::RowButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize RowButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }

QSize RowButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

void RowButton::paintEvent(QPaintEvent*) {
    // Plain: the parts draw themselves; a pressed row dims a little.
    if (!isDown()) return;
    QPainter painter(this);
    QColor shade = palette().color(QPalette::WindowText);
    shade.setAlphaF(0.08);
    painter.fillRect(rect(), shade);
}

void RowButton::childEvent(QChildEvent* event) {
    if (event->added()) {
        // Qt passes over a transparent widget together with its children, so marking the direct
        // children is enough.
        if (auto* part = qobject_cast<QWidget*>(event->child())) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QAbstractButton::childEvent(event);
}
