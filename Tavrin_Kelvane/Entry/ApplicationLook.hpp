#pragma once
// How the application's windows look, set once on the application object before any
// window exists: the design system's controls in the appearance the desktop shows, the
// desktop's reduced motion and text size, and right-to-left layout in Hebrew.

#include "Platform/DesktopPreferences.hpp"

#include <future>

class QApplication;

namespace ApplicationLook {

// The desktop's wishes, asked for on a thread of their own (the settings portal, or a
// `gsettings` run for each setting, take tens of milliseconds), so start-up work that
// needs no window goes on meanwhile. Call it once nothing sets environment variables
// any more (after the application object exists).
using DesktopAnswer = std::future<DesktopPreferences::Preferences>;
DesktopAnswer askDesktop();

// Takes the look, waiting for the desktop's answer; call before any window is made.
void take(QApplication& application, DesktopAnswer desktop);
void take(QApplication& application);

}  // namespace ApplicationLook
