// Palettes and locales the design tests draw and write under.
#pragma once

#include "TavrinDesign/OffscreenCapture.hpp"

#include <QColor>
#include <QLocale>
#include <QPalette>

namespace TavrinDesignTest {

// The application's own palettes, the ones its pictures are drawn with: window greys of
// 236 and 30.
inline QPalette lightPalette() { return TavrinDesign::paletteOf(TavrinDesign::Appearance::light); }
inline QPalette darkPalette() { return TavrinDesign::paletteOf(TavrinDesign::Appearance::dark); }

inline QLocale english() { return QLocale(QLocale::English, QLocale::UnitedStates); }
inline QLocale russian() { return QLocale(QLocale::Russian, QLocale::Russia); }
inline QLocale hebrew() { return QLocale(QLocale::Hebrew, QLocale::Israel); }

}  // namespace TavrinDesignTest

namespace TavrinDesignTest {

// Sets the process's default locale for one test and puts the old one back after.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) : previous_(QLocale()) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(previous_); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale previous_;
};

}  // namespace TavrinDesignTest
