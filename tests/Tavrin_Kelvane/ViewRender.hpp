#pragma once
// Renders a view on a window-coloured frame of each appearance into
// build/tests/renders/<name>-<light|dark>.png.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// `make` builds the view inside the frame it is given; the view is laid out `width` wide
// with a margin around it.
inline void renderView(const QString& name, int width, const std::function<QWidget*(QWidget& frame)>& make) {
    constexpr int margin = 16;
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
        QWidget frame;
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        QWidget* view = make(frame);
        view->move(margin, margin);
        view->setFixedWidth(width);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        view->adjustSize();
        // A view whose height follows its width is measured at the width it is given.
        if (view->hasHeightForWidth()) view->resize(width, view->heightForWidth(width));
        frame.resize(width + 2 * margin, view->height() + 2 * margin);
        const QString file = folder + "/" + name + (dark ? "-dark.png" : "-light.png");
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
    }
}
