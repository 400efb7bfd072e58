#pragma once
// Renders a view as ViewRender.hpp does, under a language's name and writing direction:
// build/tests/renders/<name>-<light|dark><suffix>.png (the suffix "-he" for Hebrew, right
// to left; empty for the plain render).

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// `make` builds the view inside the frame it is given; the view is laid out `width` wide
// with a margin around it, after `settle` (when given) has let it finish what it started.
// Dates, numbers and the design's own words follow the picture's language: Hebrew for
// "-he", else Russian, the language of the views' texts.
inline void renderViewIn(const QString& name, const QString& suffix, Qt::LayoutDirection direction, int width,
                         const std::function<QWidget*(QWidget& frame)>& make,
                         const std::function<void()>& settle = {}) {
    constexpr int margin = 16;
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const TavrinDesignTest::DefaultLocale language(suffix == QStringLiteral("-he") ? TavrinDesignTest::hebrew()
                                                                                   : TavrinDesignTest::russian());
    for (const bool dark : {false, true}) {
        QWidget frame;
        frame.setLayoutDirection(direction);
        frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        QWidget* view = make(frame);
        view->move(margin, margin);
        view->setFixedWidth(width);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        if (settle) settle();
        view->adjustSize();
        if (view->hasHeightForWidth()) view->resize(width, view->heightForWidth(width));
        frame.resize(width + 2 * margin, view->height() + 2 * margin);
        EXPECT_EQ(cutTexts(*view), QStringList()) << name.toStdString();
        const QString file = folder + "/" + name + (dark ? "-dark" : "-light") + suffix + ".png";
        EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
    }
}
