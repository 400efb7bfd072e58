/*
 * Builds the set of callbacks that take the user from the popover to the application's windows or
 * out of it. Each callback dismisses the popover before it does anything else.
 */
#include "Tavrin_Kelvane/Popover/PopoverActions.hpp"

#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"

#include <QCoreApplication>
#include <QPointer>

PopoverActions PopoverActions::application(Monitor& monitor) {
    // The callbacks may outlive the monitor. QPointer turns null when it is destroyed, and
    // openMain and openModule then only dismiss the popover.
    QPointer<Monitor> held(&monitor);
    PopoverActions actions;
    actions.openMain = [held](std::optional<MainSection> section, std::optional<std::string> volume) {
        dismissMenuBarWindow();
        // The volume is passed on for the disk section alone. An absent section compares unequal
        // to disk and goes to show() as it is.
        if (held && section == MainSection::disk) MainWindow::showDisk(*held, std::move(volume));
        else if (held) MainWindow::show(*held, section);
    };
    actions.openModule = [held](MonitorModule module) {
        dismissMenuBarWindow();
        if (held) MainWindow::show(*held, MainSection::overview, module);
    };
    actions.openSettings = [](std::optional<std::string> pane) {
        dismissMenuBarWindow();
        SettingsWindow::show(pane.value_or(""));
    };
    // The application's about-to-quit signal runs the monitor's will-terminate step.
    actions.quit = [] {
        dismissMenuBarWindow();
        QCoreApplication::quit();
    };
    return actions;
}
