/*
 * Builds the list of terminal commands afresh at each opening and shows it in a frameless panel
 * that is created once and then only hidden and shown again. show() first fixes the target window,
 * then collects the commands and the usage counts and hands both to a new PaletteView. The view
 * calls back into run(), which records the use, hides the panel, activates the target and starts
 * the command on the next event loop turn. The target is held through a QPointer, so a window
 * closed in the meantime turns its commands into no-ops.
 */
#include "Tavrin_Kelvane/Terminals/TerminalCommandPalette.hpp"

#include "Platform/UserDefaults.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"
#include "Tavrin_Kelvane/Palette/PaletteView.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloMenuTexts.hpp"
#include "Tavrin_Kelvane/Quillo/QuilloModel.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalCommands.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalMenuActions.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>

namespace {

// Pixels from the top of the target window's frame, or of the screen's free area, down to the
// panel.
constexpr int belowWindowTop = 60;

std::string text(const QString& s) { return s.toStdString(); }

}  // namespace

TerminalCommandPalette::TerminalCommandPalette(Terminals& terminals) : terminals_(terminals) {}

TerminalCommandPalette::~TerminalCommandPalette() = default;

// The panel object outlives closing, so visibility and not the pointer tells whether the palette
// is open.
QWidget* TerminalCommandPalette::panel() const { return panel_ && panel_->isVisible() ? panel_.get() : nullptr; }

// view_ stays set after closing, until the next show() replaces it, hence the test through
// panel().
PaletteView* TerminalCommandPalette::view() const { return panel() ? view_ : nullptr; }

// Menu entries are bound to target_ as show() last set it; before the first show() it is null and
// they do nothing when run.
std::vector<PaletteCommand> TerminalCommandPalette::commands() {
    std::vector<PaletteCommand> out;
    Terminals* terminals = &terminals_;
    QPointer<TerminalTabWindow> target = target_;
    // A command of the window's menus, run on the window the palette opened over.
    auto menu = [&out, target](const char* id, const char* title) {
        // The title is both the shown text and the key into the menu table, so it must match a row
        // there letter for letter. "Разделить по вертикали" finds Ctrl+Shift+D; a title with no
        // row would show no shortcut and run nothing.
        QString menuTitle = QString::fromUtf8(title);
        out.push_back({id, title, text(TerminalCommands::shortcutText(menuTitle)), "", [target, menuTitle] {
                           if (target) TerminalCommands::run(*target, menuTitle);
                       }});
    };
    auto own = [&out](const char* id, const char* title, std::string detail, std::function<void()> run) {
        out.push_back({id, title, std::move(detail), "", std::move(run)});
    };

    own("newWindow", "Новое окно", text(TerminalCommands::shortcutText(QStringLiteral("Новое окно"))),
        [terminals] { terminals->openNewTerminalWindow(); });
    // The new tab opens beside the tab that is current now. That tab can be gone by the time the
    // command runs, so the raw pointer is used only while its QPointer is still set, and openTab()
    // gets null otherwise.
    TerminalWindowController* beside = target ? target->current() : nullptr;
    QPointer<QObject> besideAlive(beside);
    own("newTab", "Новая вкладка", text(TerminalCommands::shortcutText(QStringLiteral("Новая вкладка"))),
        [terminals, beside, besideAlive] { terminals->openTab(besideAlive ? beside : nullptr); });
    menu("splitV", "Разделить по вертикали");
    menu("splitH", "Разделить по горизонтали");
    menu("broadcast", "Ввод во все панели");
    menu("detach", "Отсоединить (сессии продолжат работать)");
    menu("closePane", "Закрыть панель");
    menu("closeWindow", "Закрыть окно");
    menu("prevMark", "Предыдущая команда");
    menu("nextMark", "Следующая команда");
    menu("copyOutput", "Скопировать вывод последней команды");
    menu("clear", "Очистить буфер");
    // The check mark is read while the list is built and does not change while the palette stays
    // open.
    own("keep", "Перезапускать команду, если завершится", terminals_.focusedSessionKeeps() ? "✓" : "",
        [terminals] { terminals->toggleKeep(); });
    own("rename", "Переименовать сессию…", "", [terminals] { terminals->renameFocusedSession(); });
    own("pasteHistory", "История вставок…", text(TerminalCommands::shortcutText(QStringLiteral("История вставок…"))),
        [terminals] { terminals->menuActions().showPasteHistory(); });
    menu("bigger", "Крупнее");
    menu("smaller", "Мельче");
    menu("actualSize", "Обычный размер");
    // This shortcut belongs to the scheme submenu, which is not in the menu table, so
    // shortcutText() would return nothing for it. Keep it equal to the one set in addSchemeMenu().
    own("schemes", "Все схемы…", text(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+K")).toString(QKeySequence::NativeText)),
        [terminals] { terminals->menuActions().showSchemes(); });
    own("schemeReset", "Цветовая схема как в профиле", "", [terminals] { terminals->menuActions().clearWindowScheme(); });
    own("hotkey", "Окно по горячей клавише", "", [terminals] { terminals->toggleHotkeyWindow(); });
    own("settings", "Настройки терминала…", "", [terminals] { terminals->menuActions().settings(); });
    // The callback is optional; without it the entry is left out altogether.
    if (terminals_.showMyMacs) own("myMacs", "Мои Mac…", "", [terminals] { terminals->showMyMacs(); });
    own("secure", "Безопасный ввод с клавиатуры", "", [terminals] {
        if (terminals->setSecureInput) terminals->setSecureInput(!terminals->secureInputWanted());
    });

    // Usage is counted under the entry's id, so a renamed profile keeps its rank. The prefix keeps
    // a profile's id apart from a session, agent or scheme of the same name.
    for (const TerminalProfile& p : terminals_.profiles().profiles())
        out.push_back({"profile:" + p.id, "Новое окно с профилем «" + p.name + "»", "", "",
                       [terminals, id = p.id] { terminals->openProfileWindow(id); }});
    // Sessions no window shows, multiplexer terminals' own sessions left out.
    for (const Term::TermSessionInfo& s : terminals_.sessions()) {
        if (s.clients != 0 || s.quilloAddress()) continue;
        out.push_back({"session:" + s.id, "Открыть сессию «" + s.title + "»", s.cwd.value_or(""), "",
                       [terminals, id = s.id] { terminals->openSessionWindow(id); }});
    }
    if (QuilloModel* quillo = terminals_.options().quillo) {
        if (quillo->available()) {
            out.push_back({"quillo-new", "Новый терминал Quillo",
                           text(QKeySequence(QStringLiteral("Ctrl+Alt+Shift+T")).toString(QKeySequence::NativeText)), "",
                           [terminals] { terminals->startQuilloTerminal(std::nullopt, std::nullopt); }});
            for (const QuilloAgent& a : quillo->agents())
                out.push_back({"quillo-agent:" + a.name, "Агент Quillo: " + a.name, a.detail.value_or(""), "",
                               [terminals, name = a.name] { terminals->startQuilloTerminal(name, std::nullopt); }});
        }
        // Outside the available() test, so terminals the model knows are listed even when no new
        // one can be started.
        for (const QuilloTerminal& t : quillo->terminals())
            out.push_back({"quillo:" + t.address, "Открыть Quillo: " + QuilloMenuTexts::menuTitle(t, Language::current()),
                           t.address, "", [terminals, t] { terminals->openQuilloTerminal(t, false); }});
    }
    for (const TerminalScheme& scheme : terminals_.profiles().allSchemes())
        out.push_back({"scheme:" + scheme.name, "Цветовая схема: " + scheme.name,
                       SchemeLibrary::isDark(scheme.background) ? "тёмная" : "светлая", "",
                       [terminals, name = scheme.name] { terminals->menuActions().chooseScheme(name); }});
    return out;
}

CommandPalette::UsageMap TerminalCommandPalette::loadUsage() const {
    return CommandPalette::loadUsage(terminals_.frameDefaults(), usageKey);
}

// target_ has to be set before commands() is called, because the entries copy it.
void TerminalCommandPalette::show() {
    TerminalWindowController* current = terminals_.currentController();
    target_ = current ? current->window() : nullptr;
    // The list asked for now comes later; the palette shows the sessions known already.
    if (terminals_.connected()) terminals_.listSessions([](const std::vector<Term::TermSessionInfo>&) {});
    if (!panel_) {
        // The panel has no parent and belongs to the unique_ptr alone, so Qt must not delete it on
        // close as well.
        panel_ = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel_->setWindowTitle(QStringLiteral("Палитра команд"));
        panel_->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(panel_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel_->installEventFilter(this);
    }
    // The old view goes with its typed text and its outdated commands; deleting it also takes it
    // out of the layout. On the first opening the pointer is null and nothing happens.
    delete view_;
    PaletteView::Options options;
    options.commands = commands();
    options.usage = loadUsage();
    options.now = now;
    options.prompt = QStringLiteral("Команда, схема, профиль…");
    // The view's callbacks check this pointer and do nothing once the palette is gone.
    QPointer<TerminalCommandPalette> self(this);
    options.run = [self](const PaletteCommand& command) {
        if (self) self->run(command);
    };
    options.close = [self] {
        if (self) self->closePanel();
    };
    view_ = new PaletteView(std::move(options), panel_.get());
    panel_->layout()->addWidget(view_);
    panel_->adjustSize();

    QRect reference;
    if (target_) reference = target_->frameGeometry();
    else if (QScreen* screen = QApplication::primaryScreen()) reference = screen->availableGeometry();
    // Centres the panel on the reference: a window at left 200, top 50 and 1000 wide has its
    // middle at 700, so the panel starts half a view width left of 700, at height 110. With
    // neither a window nor a screen the rectangle is null and the panel is not moved.
    if (!reference.isNull())
        panel_->move(reference.left() + reference.width() / 2 - PaletteView::width / 2, reference.top() + belowWindowTop);
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    // Last, once the panel is shown and activated, so that typing goes straight into the search
    // field.
    view_->field()->setFocus();
}

void TerminalCommandPalette::run(const PaletteCommand& command) {
    // A failure to save the count only beeps and logs; the chosen command still runs.
    try {
        CommandPalette::recordUse(terminals_.defaults(), usageKey, command.id, now ? now() : Clock::now());
    } catch (const DefaultsError& error) {
        QApplication::beep();
        std::cerr << "tavrin-kelvane: terminalPaletteUsage not saved: " << error.what() << '\n';
    }
    closePanel();
    if (target_) {
        target_->raise();
        target_->activateWindow();
    }
    // On the next turn, once the window the command acts on is active again.
    QTimer::singleShot(0, this, [run = command.run] {
        // The function was copied out of the command, so it does not depend on the view's list any
        // more. With the palette as context object, a pending call is dropped if the palette is
        // destroyed first.
        if (run) run();
    });
}

void TerminalCommandPalette::closePanel() {
    if (panel_) panel_->hide();
}

// Only watches: the base class returns false, so the panel still gets the event. Hiding a panel
// already hidden by run() does no harm.
bool TerminalCommandPalette::eventFilter(QObject* watched, QEvent* event) {
    // A click in another window closes the palette without running anything.
    if (watched == panel_.get() && event->type() == QEvent::WindowDeactivate) closePanel();
    return QObject::eventFilter(watched, event);
}
