#include "Tavrin_Kelvane/Entry/ApplicationLook.hpp"

#include "Platform/DesktopPreferences.hpp"
#include "TavrinDesign/ControlStyle.hpp"
#include "TavrinDesign/DesktopLook.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <QApplication>

namespace ApplicationLook {

void take(QApplication& application) {
    TavrinDesign::useControlStyle(application);
    const DesktopPreferences::Preferences desktop = DesktopPreferences::read(DesktopPreferences::systemSources());
    TavrinDesign::followDesktop(application, {desktop.reduceMotion, desktop.textScale});
    if (Language::current() == AppLanguage::he) application.setLayoutDirection(Qt::RightToLeft);
}

}  // namespace ApplicationLook
