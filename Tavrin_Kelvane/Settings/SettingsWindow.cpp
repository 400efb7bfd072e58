/*
 * Keeps one settings window in two guarded pointers that turn null when Qt destroys the window and
 * its tabs, so the next show() after a close builds it anew. A pane given as text is parsed first
 * and passed to the other overload, which builds or reuses the window, selects the tab and brings
 * it forward.
 */
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"

#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Settings/SettingsDefaults.hpp"
#include "Tavrin_Kelvane/Settings/SettingsTabs.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Tavrin_Kelvane/Windows/BringForward.hpp"
#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include <QPointer>
#include <QVBoxLayout>

namespace SettingsWindow {

namespace {

// The window and its tabs, dropped when the window closes.
QPointer<QWidget> shown;
QPointer<SettingsTabs> shownTabs;

}  // namespace

void show(std::string_view pane) { show(SettingsPanes::parse(pane)); }

void show(std::optional<SettingsPane> pane) {
    Monitor* monitor = Monitor::shared();
    if (!monitor) return;
    dismissMenuBarWindow();
    if (!shown) {
        auto* window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The tabs are built on this monitor, so the window closes when the monitor is destroyed.
        // With the window as context, the connection ends if the window goes first.
        QObject::connect(monitor, &QObject::destroyed, window, &QWidget::close);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* tabs = new SettingsTabs(*monitor, FanController::supported(), window, TerminalServices::shared());
        layout->addWidget(tabs);
        shown = window;
        shownTabs = tabs;
        // The pane asked for wins, then the stored one, then general; a stored text that parses to
        // no pane also ends at general.
        const SettingsPane first = pane.value_or(
            SettingsPanes::parse(SettingsDefaults::text("settingsPane").value_or("")).value_or(SettingsPane::general));
        tabs->select(first);
        // After the fitting: a window built anew opens centred, at its pane's size.
        centreOnScreen(*window);
    } else if (pane) {
        shownTabs->select(*pane);
    }
    bringForward(*shown);
}

QWidget* window() { return shown; }
SettingsTabs* tabs() { return shownTabs; }

}  // namespace SettingsWindow
