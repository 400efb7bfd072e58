#pragma once
// The application's text made larger as the desktop's text scale makes it, for as long as
// the object lives; the font before it comes back after.

#include "TavrinDesign/DesktopLook.hpp"

#include <QApplication>
#include <QFont>

class TextScaled {
public:
    explicit TextScaled(double scale) { QApplication::setFont(TavrinDesign::scaledFont(kept_, scale)); }
    ~TextScaled() { QApplication::setFont(kept_); }
    TextScaled(const TextScaled&) = delete;
    TextScaled& operator=(const TextScaled&) = delete;

private:
    const QFont kept_ = QApplication::font();
};
