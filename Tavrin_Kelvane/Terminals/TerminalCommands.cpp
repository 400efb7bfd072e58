/*
 * Keeps the terminal window's menu commands in one static table, from which the menu bar, the item
 * list, the shortcut texts and running by title are all derived. install() turns the rows into
 * actions for one window, then adds the colour scheme submenu and the multiplexer's entries, which
 * are not rows and so are unknown to run() and shortcutText(). Titles serve as keys throughout:
 * for lookup, for placing entries and for refreshing check marks. A command finds its tab or
 * focused pane only when it is triggered, so one table serves all windows.
 */
#include "Tavrin_Kelvane/Terminals/TerminalCommands.hpp"

#include "Tavrin_Kelvane/Quillo/QuilloMenus.hpp"
#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalCommandPalette.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalMenuActions.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <functional>
#include <map>

namespace TerminalCommands {

namespace {

using Run = std::function<void(TerminalTabWindow&)>;

// One row of the menu bar. The strings are UTF-8 literals and need QString::fromUtf8. A divider
// has neither title nor function, so check the title before calling run.
struct Command {
    const char* menu;
    const char* title;  // nullptr: a divider
    QKeySequence shortcut;
    Run run;
    // Only makes the item tickable. Its actual state is set by title in install() whenever the
    // menu opens, so a new checkable row needs a branch there too.
    bool checkable = false;
    const char* help = nullptr;  // shown as the item's tool tip
    // Further keys for the same command, not shown: a key as some keyboards send it.
    QList<QKeySequence> alsoKeys = {};
};

TerminalWindowController* current(TerminalTabWindow& w) { return w.current(); }

// Null when the window has no current tab, no pane has the focus, or the focused pane is not a
// SessionPane; commands on the view then do nothing.
HostTerminalView* focusedView(TerminalTabWindow& w) {
    TerminalWindowController* c = w.current();
    auto* pane = c ? dynamic_cast<SessionPane*>(c->focusedPane()) : nullptr;
    return pane ? pane->view() : nullptr;
}

// Takes a member pointer so that a table row can simply name the method; without a current tab the
// call is dropped.
void onController(TerminalTabWindow& w, void (TerminalWindowController::*f)()) {
    if (TerminalWindowController* c = current(w)) (c->*f)();
}

void onView(TerminalTabWindow& w, void (HostTerminalView::*f)()) {
    if (HostTerminalView* v = focusedView(w)) (v->*f)();
}

const std::vector<Command>& commands() {
    using K = QKeySequence;
    // Built on the first call and kept for the rest of the run. Rows appear in their menu in this
    // order, and the menu name must be one of the five that install() creates. Titles are repeated
    // in the palette, in installQuillo() and in the check mark code, so a renamed row has to be
    // renamed there as well.
    static const std::vector<Command> list{
        {"Tavrin Kelvane", "Настройки…", K("Ctrl+Shift+,"),
         [](TerminalTabWindow& w) { w.terminals().menuActions().openSettings(); }},
        {"Tavrin Kelvane", "Настройки терминала…", K(), [](TerminalTabWindow& w) { w.terminals().menuActions().settings(); }},
        {"Tavrin Kelvane", "Безопасный ввод с клавиатуры", K(),
         [](TerminalTabWindow& w) {
             // The callback is optional; without it the item does nothing.
             if (w.terminals().setSecureInput) w.terminals().setSecureInput(!w.terminals().secureInputWanted());
         },
         true},
        {"Оболочка", "Новое окно", K("Ctrl+Shift+N"), [](TerminalTabWindow& w) { w.terminals().openNewTerminalWindow(); }},
        {"Оболочка", "Новая вкладка", K("Ctrl+Shift+T"),
         [](TerminalTabWindow& w) { onController(w, &TerminalWindowController::newTab); }},
        {"Оболочка", nullptr, K(), nullptr},
        {"Оболочка", "Разделить по вертикали", K("Ctrl+Shift+D"),
         [](TerminalTabWindow& w) { onController(w, &TerminalWindowController::splitVertically); }},
        {"Оболочка", "Разделить по горизонтали", K("Ctrl+Shift+E"),
         [](TerminalTabWindow& w) { onController(w, &TerminalWindowController::splitHorizontally); }},
        {"Оболочка", "Ввод во все панели", K("Ctrl+Alt+Shift+I"),
         [](TerminalTabWindow& w) { onController(w, &TerminalWindowController::toggleBroadcast); }, true},
        {"Оболочка", nullptr, K(), nullptr},
        {"Оболочка", "Перезапускать команду, если завершится", K(), [](TerminalTabWindow& w) { w.terminals().toggleKeep(); },
         true,
         "Если команда в этой панели завершится сама, Kelvane запустит её снова, также после перезагрузки Mac. Ctrl+C "
         "останавливает её насовсем."},
        {"Оболочка", "Переименовать сессию…", K(), [](TerminalTabWindow& w) { w.terminals().renameFocusedSession(); }},
        {"Оболочка", "Отсоединить (сессии продолжат работать)", K("Ctrl+Shift+X"),
         [](TerminalTabWindow& w) { onController(w, &TerminalWindowController::detachSession); }},
        {"Оболочка", "Закрыть панель", K("Ctrl+Shift+W"),
         [](TerminalTabWindow& w) { onController(w, &TerminalWindowController::closePane); }},
        {"Оболочка", "Закрыть окно", K("Ctrl+Shift+Q"), [](TerminalTabWindow& w) { w.close(); }},
        {"Оболочка", nullptr, K(), nullptr},
        {"Оболочка", "Предыдущая команда", K("Ctrl+Shift+Up"),
         [](TerminalTabWindow& w) { if (auto* v = focusedView(w)) v->jumpToMark(false); }},
        {"Оболочка", "Следующая команда", K("Ctrl+Shift+Down"),
         [](TerminalTabWindow& w) { if (auto* v = focusedView(w)) v->jumpToMark(true); }},
        {"Оболочка", "Скопировать вывод последней команды", K("Ctrl+Shift+A"),
         [](TerminalTabWindow& w) { onView(w, &HostTerminalView::copyLastOutput); }},
        {"Оболочка", "Очистить буфер", K("Ctrl+Shift+K"), [](TerminalTabWindow& w) { onView(w, &HostTerminalView::clearBuffer); }},
        {"Правка", "История вставок…", K("Ctrl+Shift+H"),
         [](TerminalTabWindow& w) { w.terminals().menuActions().showPasteHistory(); }},
        {"Правка", "Найти…", K("Ctrl+Shift+F"), [](TerminalTabWindow& w) { onView(w, &HostTerminalView::showFindBar); }},
        // A US keyboard sends Ctrl+Shift+= for Ctrl+Shift++, which the toolkit offers as
        // Ctrl++ (the keypad's plus too), never as the key the menu shows.
        {"Вид", "Крупнее", K("Ctrl+Shift++"), [](TerminalTabWindow& w) { onView(w, &HostTerminalView::biggerFont); }, false,
         nullptr, {K("Ctrl++")}},
        {"Вид", "Мельче", K("Ctrl+Shift+-"), [](TerminalTabWindow& w) { onView(w, &HostTerminalView::smallerFont); }},
        {"Вид", "Обычный размер", K("Ctrl+Shift+0"), [](TerminalTabWindow& w) { onView(w, &HostTerminalView::actualSizeFont); }},
        {"Вид", nullptr, K(), nullptr},
        {"Вид", "Палитра команд…", K("Ctrl+Shift+P"), [](TerminalTabWindow& w) { w.terminals().commandPalette().show(); }},
        {"Вид", "Окно по горячей клавише", K(), [](TerminalTabWindow& w) { w.terminals().toggleHotkeyWindow(); }},
        {"Окно", "Панель слева", K("Alt+Shift+Left"),
         [](TerminalTabWindow& w) { if (auto* c = current(w)) c->selectPane(-1, 0); }},
        {"Окно", "Панель справа", K("Alt+Shift+Right"),
         [](TerminalTabWindow& w) { if (auto* c = current(w)) c->selectPane(1, 0); }},
        {"Окно", "Панель сверху", K("Alt+Shift+Up"),
         [](TerminalTabWindow& w) { if (auto* c = current(w)) c->selectPane(0, 1); }},
        {"Окно", "Панель снизу", K("Alt+Shift+Down"),
         [](TerminalTabWindow& w) { if (auto* c = current(w)) c->selectPane(0, -1); }},
    };
    return list;
}

// "Цветовая схема": the recent (else built-in) names, filled each time it opens, then the
// scheme browser and the way back to the profiles' schemes.
void addSchemeMenu(QMenu& view, TerminalTabWindow& window) {
    QMenu* menu = view.addMenu(QStringLiteral("Цветовая схема"));
    // The divider marks where the changing names end: they are inserted before it, while the fixed
    // entries follow it.
    QAction* divider = menu->addSeparator();
    Terminals* terminals = &window.terminals();
    QAction* browser = menu->addAction(QStringLiteral("Все схемы…"));
    browser->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+K")));
    browser->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(browser, &QAction::triggered, &window, [terminals] { terminals->menuActions().showSchemes(); });
    QObject::connect(menu->addAction(QStringLiteral("Как в профиле")), &QAction::triggered, &window,
                     [terminals] { terminals->menuActions().clearWindowScheme(); });
    // Refilled at each opening, so a changed list of names shows up without any signal.
    QObject::connect(menu, &QMenu::aboutToShow, &window, [menu, divider, terminals] {
        // actions() returns a copy of the list, so removing entries inside the loop does not
        // disturb it. Stopping at the divider spares the fixed entries below.
        for (QAction* a : menu->actions()) {
            if (a == divider) break;
            menu->removeAction(a);
            // The menu is the action's parent, so removal alone would leave the object alive until
            // the menu goes; it is deleted once control is back in the event loop.
            a->deleteLater();
        }
        for (const std::string& name : terminals->menuActions().schemeMenuNames()) {
            auto* a = new QAction(TerminalMenuActions::itemTitle(QString::fromStdString(name)), menu);
            QObject::connect(a, &QAction::triggered, menu, [terminals, name] { terminals->menuActions().chooseScheme(name); });
            // Inserting each name right before the divider keeps their order: A, then B, gives A,
            // B, divider.
            menu->insertAction(divider, a);
        }
    });
}

// Compares the whole text and returns the first match. Null is a usable answer for insertAction(),
// which then appends at the end.
QAction* titled(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

// The outside multiplexer's entries of "Оболочка", rebuilt whenever its model changes:
// the new-terminal entries after "Новая вкладка" while its client is installed, and the
// submenu "Терминалы Quillo" before "Отсоединить" while it has terminals.
void installQuillo(TerminalTabWindow& window, QMenu& shell) {
    QuilloModel* model = window.terminals().options().quillo;
    if (!model) return;
    // Shared, because the lambda is copied into the signal connection and both copies must see the
    // same last-built menu. The inner QPointer becomes null by itself if that menu is destroyed
    // along with its parent.
    auto held = std::make_shared<QPointer<QMenu>>();
    QPointer<TerminalTabWindow> target(&window);
    QPointer<QMenu> shellMenu(&shell);
    auto rebuild = [held, target, shellMenu, model] {
        if (!target || !shellMenu) return;
        // Has to come before the positions are looked up, or old entries would still stand after
        // "Новая вкладка". On the first run the pointer is null.
        delete held->data();
        // The entries live in a hidden menu of their own; deleting it takes them out again.
        auto* entries = new QMenu(shellMenu);
        *held = entries;
        QuilloMenus::addNew(*entries, *model, true, [target](const std::optional<std::string>& agent) {
            if (target && target->terminals().startQuillo) target->terminals().startQuillo(agent);
        });
        // Taken before the terminals' submenu is added to the same hidden menu; otherwise the
        // submenu would be inserted here too.
        QList<QAction*> added = entries->actions();
        QAction* afterTab = nullptr;
        const QList<QAction*> all = shellMenu->actions();
        // Finds the action following "Новая вкладка", since insertion works only before an action.
        // In "Новое окно", "Новая вкладка", divider, the match at index 1 gives the divider at 2.
        // The loop ends one short so that i + 1 stays in range; with no match the entries go to
        // the end.
        for (qsizetype i = 0; i + 1 < all.size(); ++i)
            if (all[i]->text() == QStringLiteral("Новая вкладка")) afterTab = all[i + 1];
        shellMenu->insertActions(afterTab, added);
        // The new-terminal entries stay; only the submenu is left out.
        if (model->terminals().empty()) return;
        QMenu* list = entries->addMenu(QStringLiteral("Терминалы Quillo"));
        QuilloMenus::addTerminals(*list, *model, [target](const QuilloTerminal& terminal, bool observe) {
            if (target && target->terminals().openQuillo) target->terminals().openQuillo(terminal, observe);
        });
        shellMenu->insertAction(titled(*shellMenu, QStringLiteral("Отсоединить (сессии продолжат работать)")), list->menuAction());
    };
    // Built once right away, since the signal reports only later changes. The window as context
    // object ends the connection when it is destroyed.
    rebuild();
    QObject::connect(model, &QuilloModel::changed, &window, rebuild);
}

}  // namespace

// Derived from the table once. The additional keys are left out, so only the shortcut shown in the
// menu is reported.
const std::vector<Item>& items() {
    static const std::vector<Item> list = [] {
        std::vector<Item> out;
        for (const Command& c : commands())
            if (c.title) out.push_back({QString::fromUtf8(c.menu), QString::fromUtf8(c.title), c.shortcut});
        return out;
    }();
    return list;
}

// Calls the row's function directly, without going through the QAction, so a tickable item's mark
// is not flipped here; it is corrected when its menu next opens.
bool run(TerminalTabWindow& window, const QString& title) {
    for (const Command& c : commands()) {
        if (c.title && QString::fromUtf8(c.title) == title) {
            c.run(window);
            return true;
        }
    }
    return false;
}

QString shortcutText(const QString& title) {
    for (const Item& item : items()) {
        if (item.title != title) continue;
        // The arrow keys as the terminal settings write them, not the toolkit's "Up".
        QString text = item.shortcut.toString(QKeySequence::NativeText);
        // The key is what follows the last plus sign. In "Ctrl+Shift+Up" that sign is at 10, so
        // the key starts at 11 and the result is "Ctrl+Shift+↑". In "Ctrl+Shift++" nothing follows
        // it and the text stays as it is; without any plus, -1 + 1 makes the whole text the key.
        const qsizetype last = text.lastIndexOf(QLatin1Char('+')) + 1;
        const QString key = text.mid(last);
        if (key == QLatin1String("Up")) text.replace(last, key.size(), QStringLiteral("↑"));
        else if (key == QLatin1String("Down")) text.replace(last, key.size(), QStringLiteral("↓"));
        else if (key == QLatin1String("Left")) text.replace(last, key.size(), QStringLiteral("←"));
        else if (key == QLatin1String("Right")) text.replace(last, key.size(), QStringLiteral("→"));
        return text;
    }
    // An unknown title and a command without a shortcut both give an empty text; callers cannot
    // tell them apart.
    return {};
}

// Meant to be called once per window: it appends to the menu bar and removes nothing.
void install(TerminalTabWindow& window) {
    QMenuBar* bar = window.menuBar();
    // Only for lookup by name. The order on the bar comes from the list below, not from the map's
    // sorting.
    std::map<QString, QMenu*> menus;
    for (const char* name : {"Tavrin Kelvane", "Оболочка", "Правка", "Вид", "Окно"})
        menus[QString::fromUtf8(name)] = bar->addMenu(QString::fromUtf8(name));
    QPointer<TerminalTabWindow> target(&window);
    for (const Command& c : commands()) {
        QMenu* menu = menus[QString::fromUtf8(c.menu)];
        if (!c.title) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(c.title));
        // The first key is the one the menu shows. "Крупнее" shows Ctrl+Shift++ and also answers
        // to Ctrl++.
        action->setShortcuts(QList<QKeySequence>{c.shortcut} + c.alsoKeys);
        // Each terminal window has its own set of these actions; a wider context would make the
        // same key ambiguous as soon as two windows are open.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setCheckable(c.checkable);
        if (c.help) {
            action->setToolTip(QString::fromUtf8(c.help));
            action->setStatusTip(QString::fromUtf8(c.help));
            // QMenu hides its actions' tool tips by default, and this switch works for the whole
            // menu.
            menu->setToolTipsVisible(true);
        }
        Run run = c.run;
        QObject::connect(action, &QAction::triggered, &window, [target, run] {
            if (target) run(*target);
        });
    }
    // Both come after the loop: the scheme submenu goes to the end of "Вид", and installQuillo()
    // looks for rows that must already be in "Оболочка".
    addSchemeMenu(*menus[QStringLiteral("Вид")], window);
    installQuillo(window, *menus[QStringLiteral("Оболочка")]);
    // The check marks follow the state each time a menu opens.
    for (auto& [name, menu] : menus) {
        // The name is captured with an initialiser because a structured binding cannot be captured
        // plainly before C++20.
        QObject::connect(menu, &QMenu::aboutToShow, &window, [target, menu = menu] {
            if (!target) return;
            for (QAction* a : menu->actions()) {
                // setChecked() emits toggled but not triggered, so refreshing a mark never runs
                // its command. Without a current tab the broadcast mark is cleared.
                if (a->text() == QStringLiteral("Ввод во все панели"))
                    a->setChecked(target->current() && target->current()->broadcast());
                if (a->text() == QStringLiteral("Перезапускать команду, если завершится"))
                    a->setChecked(target->terminals().focusedSessionKeeps());
                if (a->text() == QStringLiteral("Безопасный ввод с клавиатуры"))
                    a->setChecked(target->terminals().secureInputWanted());
            }
        });
    }
}

}  // namespace TerminalCommands
