#pragma once
// What the desktop asks of motion and text size, as the application takes it at start:
// reduced motion turns every value motion into a cross-fade, and the desktop's text
// scale enlarges the application font, which every text style of the design system
// follows (TextStyle.hpp). The reading itself is the platform's (DesktopPreferences).

class QApplication;
class QFont;

namespace TavrinDesign {

struct DesktopLook {
    bool reduceMotion = false;
    double textScale = 1.0;
};

// Takes `look` for the whole application: value motions made from now on, and those
// already made at their next change, follow it; the application font grows by the text
// scale, less what the screens' scaling already shows (textScaleToApply). Call before
// any window is made.
void followDesktop(QApplication& application, const DesktopLook& look);

// Whether the desktop asked for reduced motion (false until followDesktop says so).
[[nodiscard]] bool desktopReducesMotion();
void setDesktopReducesMotion(bool reduce);

// How much to enlarge texts for a desktop text scale when the screens already scale
// everything by `devicePixelRatio`. On X11 the desktop hands its text scale to the
// toolkit through the X resources' font resolution, which scales the whole window: a
// ratio that is a whole multiple of the text scale holds it already.
[[nodiscard]] double textScaleToApply(double desktopScale, double devicePixelRatio, bool x11);

// `font` enlarged by `scale` (point or pixel sizes alike).
[[nodiscard]] QFont scaledFont(const QFont& font, double scale);

}  // namespace TavrinDesign
