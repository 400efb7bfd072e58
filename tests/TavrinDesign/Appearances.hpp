// Palettes and locales the design tests draw and write under.
#pragma once

#include <QColor>
#include <QLocale>
#include <QPalette>

namespace TavrinDesignTest {

inline QPalette lightPalette() { return QPalette(QColor(236, 236, 236)); }
inline QPalette darkPalette() { return QPalette(QColor(30, 30, 30)); }

inline QLocale english() { return QLocale(QLocale::English, QLocale::UnitedStates); }
inline QLocale russian() { return QLocale(QLocale::Russian, QLocale::Russia); }
inline QLocale hebrew() { return QLocale(QLocale::Hebrew, QLocale::Israel); }

}  // namespace TavrinDesignTest
