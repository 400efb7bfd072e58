#pragma once
// How the application's windows look, set once on the application object before any
// window exists: the design system's controls in the appearance the desktop shows, the
// desktop's reduced motion and text size, and right-to-left layout in Hebrew.

class QApplication;

namespace ApplicationLook {

void take(QApplication& application);

}  // namespace ApplicationLook
