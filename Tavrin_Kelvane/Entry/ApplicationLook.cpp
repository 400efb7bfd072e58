#include "Tavrin_Kelvane/Entry/ApplicationLook.hpp"

#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/DesktopLook.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QApplication>

namespace ApplicationLook {

DesktopAnswer askDesktop() {
    // The environment is read here, on the caller's thread.
    return std::async(std::launch::async, [sources = DesktopPreferences::systemSources()] {
        return DesktopPreferences::read(sources);
    });
}

void take(QApplication& application, DesktopAnswer desktopAnswer) {
    TavrinDesign::useControlStyle(application);
    const DesktopPreferences::Preferences desktop = desktopAnswer.get();
    TavrinDesign::followDesktop(application, {desktop.reduceMotion, desktop.textScale});
    if (Language::current() == AppLanguage::he) application.setLayoutDirection(Qt::RightToLeft);
}

void take(QApplication& application) { take(application, askDesktop()); }

}  // namespace ApplicationLook
