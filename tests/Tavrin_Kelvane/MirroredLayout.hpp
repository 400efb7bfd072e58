#pragma once
// A view built twice, left to right and right to left, at one width: in right to left every
// shown widget sits where its left-to-right place mirrored puts it, so an indent or a margin
// given by the left edge alone shows up as the widget that moved.

#include <QGuiApplication>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

struct PlacedWidget {
    QString name;
    QRect rect;
};

// Every shown widget of `view`, in the order they were made, placed in the view's frame.
inline std::vector<PlacedWidget> placedWidgets(const QWidget& view) {
    std::vector<PlacedWidget> out;
    for (const QWidget* w : view.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&view) || w->width() <= 0) continue;
        const QString name = QString::fromLatin1(w->metaObject()->className()) + " " + w->objectName() + " " +
                             w->accessibleName();
        out.push_back({name, QRect(w->mapTo(&view, QPoint(0, 0)), w->size())});
    }
    return out;
}

// Lays out what `make` builds inside a frame of the direction, `width` wide, and gives its widgets.
inline std::vector<PlacedWidget> laidOut(Qt::LayoutDirection direction, int width,
                                         const std::function<QWidget*(QWidget& frame)>& make) {
    // As a Hebrew run does: the whole application runs in the direction, so widgets made
    // before they have a parent take it too.
    QGuiApplication::setLayoutDirection(direction);
    QWidget frame;
    frame.setLayoutDirection(direction);
    QWidget* view = make(frame);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    view->setFixedWidth(width);
    view->adjustSize();
    if (view->hasHeightForWidth()) view->resize(width, view->heightForWidth(width));
    frame.resize(view->size());
    std::vector<PlacedWidget> placed = placedWidgets(*view);
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    return placed;
}

inline void expectMirrored(int width, const std::function<QWidget*(QWidget& frame)>& make) {
    const std::vector<PlacedWidget> ltr = laidOut(Qt::LeftToRight, width, make);
    const std::vector<PlacedWidget> rtl = laidOut(Qt::RightToLeft, width, make);
    ASSERT_EQ(ltr.size(), rtl.size());
    ASSERT_FALSE(ltr.empty());
    for (std::size_t i = 0; i < ltr.size(); ++i) {
        const QRect& l = ltr[i].rect;
        const QRect& r = rtl[i].rect;
        // A pixel either way is rounding (a layout hands a leftover pixel to one side); an
        // indent or a margin is several.
        const int mirroredLeft = width - l.x() - l.width();
        EXPECT_TRUE(std::abs(r.x() - mirroredLeft) <= 1 && std::abs(r.width() - l.width()) <= 1 && r.y() == l.y() &&
                    r.height() == l.height())
            << ltr[i].name.toStdString() << " left to right at " << l.x() << "," << l.y() << " " << l.width() << "×"
            << l.height() << "; right to left at " << r.x() << "," << r.y() << " " << r.width() << "×" << r.height()
            << ", mirrored it would be at " << mirroredLeft;
    }
}
