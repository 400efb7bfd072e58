#pragma once
// What the owner does to a widget in a test: a left click at a point, a key press.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>

inline void leftClick(QWidget* widget, QPoint at) {
    const QPointF local(at);
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

inline void pressKey(QWidget* widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Return and Enter pressed on the focused `button` and on its shown `window`, as an owner
// confirms with the keyboard; how many times that clicked the button.
inline int clicksByReturn(QWidget* window, QPushButton* button) {
    int pressed = 0;
    const QMetaObject::Connection counting = QObject::connect(button, &QPushButton::clicked, button, [&] { ++pressed; });
    window->show();
    window->activateWindow();
    button->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(button, key);
        QTest::keyClick(window, key);
    }
    QObject::disconnect(counting);
    return pressed;
}
