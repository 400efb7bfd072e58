/*
 * Carries out menu commands by passing them on to Terminals, to the current window's controller or
 * to replaceable callbacks, and builds the paste-history, scheme and pane menus. The switches keep
 * no state here: each toggle reads the present value from its owner and asks for the opposite.
 * Menu items act later than they are built, so their handlers hold guarded pointers and copies and
 * look up the current window or controller when chosen. A scheme choice goes either to the panes'
 * shared override or to a profile.
 */
#include "Tavrin_Kelvane/Terminals/TerminalMenuActions.hpp"

#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"
#include "TermCore/Host/ShellIntegration.hpp"

#include <QApplication>
#include <QMenu>
#include <QPointer>

// showSchemeBrowser gets no default here, so showSchemes() does nothing until a callback is
// assigned.
TerminalMenuActions::TerminalMenuActions(Terminals& terminals)
    : showSettingsWindow([] { SettingsWindow::show(std::nullopt); }),
      showSettings([] { SettingsWindow::show("terminal"); }), shellIntegrationFolder(ShellIntegration::root()),
      terminals_(terminals) {}

void TerminalMenuActions::newWindow() { terminals_.openNewTerminalWindow(); }

void TerminalMenuActions::openSettings() {
    if (showSettingsWindow) showSettingsWindow();
}

void TerminalMenuActions::settings() {
    if (showSettings) showSettings();
}

void TerminalMenuActions::showSchemes() {
    if (showSchemeBrowser) showSchemeBrowser();
}

void TerminalMenuActions::toggleSecureInput() {
    // The request is the opposite of what is wanted now; with no callback assigned the wish stays
    // as it was.
    if (terminals_.setSecureInput) terminals_.setSecureInput(!terminals_.secureInputWanted());
}

bool TerminalMenuActions::secureInput() const { return terminals_.secureInputWanted(); }

void TerminalMenuActions::toggleShellIntegration() {
    // The state is asked of the folder at each call, so pointing shellIntegrationFolder elsewhere
    // changes both the switch and its check mark's source.
    ShellIntegration::setEnabled(shellIntegrationFolder, !shellIntegration());
}

bool TerminalMenuActions::shellIntegration() const { return ShellIntegration::isEnabled(shellIntegrationFolder); }

// ---- paste history ----

void TerminalMenuActions::showPasteHistory() {
    QWidget* window = QApplication::activeWindow();
    // The cast gives null both for no focused widget and for a focused widget of another kind, so
    // one check covers both.
    auto* pane = window ? qobject_cast<HostTerminalView*>(window->focusWidget()) : nullptr;
    if (!pane) return;
    QMenu* menu = pasteHistoryMenu(*pane, pane);
    // The pane is the menu's parent, so without this each menu shown would stay in memory until
    // the pane goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // 20 pixels in from the left and up from the bottom: in a pane 400 high the menu is placed at
    // y = 380.
    menu->popup(pane->mapToGlobal(QPoint(20, pane->height() - 20)));
}

QMenu* TerminalMenuActions::pasteHistoryMenu(HostTerminalView& pane, QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (pasteHistory.items().empty()) {
        menu->addAction(QStringLiteral("Пока ничего не вставляли"))->setEnabled(false);
        return menu;
    }
    // The pane may be gone by the time an item is chosen; the guarded pointer is null then and the
    // item does nothing.
    QPointer<HostTerminalView> target(&pane);
    for (const std::string& entry : pasteHistory.items()) {
        // Escaping comes after the shortening: done before it, the cut could fall between the two
        // halves of a doubled "&".
        QAction* item = menu->addAction(itemTitle(TerminalPasteHistory::menuTitle(entry)));
        // The entry is captured by copy, as the history may change while the menu is open.
        QObject::connect(item, &QAction::triggered, menu, [target, entry] {
            if (target) pasteItem(*target, entry);
        });
    }
    return menu;
}

void TerminalMenuActions::pasteItem(HostTerminalView& pane, const std::string& text) {
    pane.typeText(QString::fromStdString(text));
}

// "a && b" becomes "a &&&& b", which the menu shows as "a && b" again.
QString TerminalMenuActions::itemTitle(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// ---- schemes ----

std::vector<std::string> TerminalMenuActions::schemeMenuNames() const {
    const std::vector<std::string>& recent = terminals_.profiles().recent();
    if (!recent.empty()) return recent;
    std::vector<std::string> names;
    for (const TerminalScheme& s : TerminalProfiles::builtIn()) names.push_back(s.name);
    return names;
}

// Only the presence of the override counts, as it is when the menu is built. The handlers capture
// this object, so it must outlive the menu.
QMenu* TerminalMenuActions::schemeSubmenu(const std::optional<std::string>& paneOverride, QWidget* parent) {
    auto* menu = new QMenu(QStringLiteral("Цветовая схема"), parent);
    for (const std::string& name : schemeMenuNames())
        QObject::connect(menu->addAction(itemTitle(QString::fromStdString(name))), &QAction::triggered, menu,
                         [this, name] { chooseScheme(name); });
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Все схемы…")), &QAction::triggered, menu, [this] { showSchemes(); });
    if (paneOverride)
        QObject::connect(menu->addAction(QStringLiteral("Как в профиле")), &QAction::triggered, menu,
                         [this] { clearWindowScheme(); });
    return menu;
}

// The focused pane stands for its whole window: if it has an override, every pane there gets the
// new one and no profile is touched.
void TerminalMenuActions::chooseScheme(const std::string& name) {
    TerminalWindowController* controller = terminals_.currentController();
    TerminalPane* focused = controller ? controller->focusedPane() : nullptr;
    if (focused && focused->schemeOverride) {
        // A focused pane implies a controller, so this needs no check of its own. The override is
        // set before the profile is applied again, pane by pane.
        for (TerminalPane* pane : controller->paneViews()) {
            pane->schemeOverride = name;
            terminals_.applyProfileOf(*pane);
        }
        terminals_.profiles().noteRecent(name);
        return;
    }
    terminals_.profiles().setScheme(name, focused ? focused->profileID : std::nullopt, std::nullopt);
}

void TerminalMenuActions::clearWindowScheme() {
    TerminalWindowController* controller = terminals_.currentController();
    if (!controller) return;
    for (TerminalPane* pane : controller->paneViews()) {
        pane->schemeOverride.reset();
        terminals_.applyProfileOf(*pane);
    }
}

// ---- the pane's menu ----

QMenu* TerminalMenuActions::paneContextMenu(HostTerminalView& pane) {
    // The menu acts on the pane it was opened on: that pane becomes the focused one.
    pane.setFocus(Qt::PopupFocusReason);
    QPointer<HostTerminalView> view(&pane);
    auto* menu = new QMenu(&pane);
    // The menu is the connection's context, so the handlers go with it; the pane is checked again
    // at the click.
    auto onView = [menu, view](const QString& title, void (HostTerminalView::*f)()) {
        QObject::connect(menu->addAction(title), &QAction::triggered, menu, [view, f] {
            if (view) (view.data()->*f)();
        });
    };
    auto onController = [menu, view](const QString& title, void (TerminalWindowController::*f)()) {
        QObject::connect(menu->addAction(title), &QAction::triggered, menu, [view, f] {
            // The controller is read at the click, not when the menu is built, so the command goes
            // to the window that holds the pane then, or nowhere if it has none.
            TerminalPane* p = view ? TerminalPane::of(view) : nullptr;
            if (p && p->controller) (p->controller->*f)();
        });
    };
    onView(QStringLiteral("Скопировать"), &HostTerminalView::copySelection);
    onView(QStringLiteral("Вставить"), &HostTerminalView::paste);
    menu->addSeparator();
    onController(QStringLiteral("Разделить по вертикали"), &TerminalWindowController::splitVertically);
    onController(QStringLiteral("Разделить по горизонтали"), &TerminalWindowController::splitHorizontally);
    menu->addSeparator();
    // addMenu() does not take ownership; passing the menu as parent makes the submenu go with it.
    menu->addMenu(schemeSubmenu(pane.schemeOverride, menu));
    onView(QStringLiteral("Очистить буфер"), &HostTerminalView::clearBuffer);
    menu->addSeparator();
    onController(QStringLiteral("Закрыть панель"), &TerminalWindowController::closePane);
    return menu;
}
