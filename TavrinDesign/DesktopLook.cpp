/*
 * Applies the desktop's motion and text size wishes once at start: the motion flag is kept here
 * for later readers, while the text scale goes straight into the application font and is not
 * stored.
 */
#include "TavrinDesign/DesktopLook.hpp"

#include <QApplication>
#include <QFont>
#include <QScreen>

#include <cmath>

namespace TavrinDesign {

namespace {
// Read and written on the GUI thread only.
bool reducedMotion = false;
}  // namespace

bool desktopReducesMotion() { return reducedMotion; }

void setDesktopReducesMotion(bool reduce) { reducedMotion = reduce; }

double textScaleToApply(double desktopScale, double devicePixelRatio, bool x11) {
    // Written as a negated test so that NaN, like zero and negatives, means no scaling.
    if (!(desktopScale > 0) || std::abs(desktopScale - 1.0) < 0.005) return 1.0;
    if (x11 && devicePixelRatio > 0) {
        // With a text scale of 1.25, a ratio of 2.5 gives 2 and texts stay as they are; a ratio of
        // 1 gives 0.8, so 1.25 is still applied.
        const double multiple = devicePixelRatio / desktopScale;
        if (multiple > 0.99 && std::abs(multiple - std::round(multiple)) < 0.01) return 1.0;
    }
    return desktopScale;
}

QFont scaledFont(const QFont& font, double scale) {
    QFont scaled(font);
    if (font.pointSizeF() > 0) {
        scaled.setPointSizeF(font.pointSizeF() * scale);
    } else if (font.pixelSize() > 0) {
        // Pixel sizes are whole: 13 at 1.25 is 16.25 and becomes 16.
        scaled.setPixelSize(static_cast<int>(std::lround(font.pixelSize() * scale)));
    }
    return scaled;
}

void followDesktop(QApplication& application, const DesktopLook& look) {
    setDesktopReducesMotion(look.reduceMotion);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = textScaleToApply(look.textScale, screen ? screen->devicePixelRatio() : 1.0,
                                          QGuiApplication::platformName() == QLatin1String("xcb"));
    if (scale != 1.0) application.setFont(scaledFont(QApplication::font(), scale));
}

}  // namespace TavrinDesign
