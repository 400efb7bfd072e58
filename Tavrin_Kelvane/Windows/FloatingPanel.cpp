/*
 * Leaves frame and focus out through the window flags, then does by hand what a frame would offer:
 * the outline and the dragging.
 */
#include "Tavrin_Kelvane/Windows/FloatingPanel.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

FloatingPanel::FloatingPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("Tavrin Kelvane"));
}

// Call it once: it installs the panel's layout, and a widget takes only one.
void FloatingPanel::hold(QWidget* content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the panel to the content's size hint, so it follows when the content grows or shrinks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
}

void FloatingPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && windowHandle()) windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // An outline reaches one pixel past its rectangle at the right and bottom; without the
    // adjustment those two sides would be clipped.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
