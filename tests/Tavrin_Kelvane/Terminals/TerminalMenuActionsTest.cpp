// The terminal menus' shared actions: the paste history and its menu, a pane's context
// menu with its scheme submenu, choosing or dropping a window's scheme, and the settings
// items of a window's menu bar. The windows are real pane views with no host behind them.

#include "HostFixture.hpp"
#include "PaneFixture.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "TermCore/Host/TermPaths.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Terminals/HostTerminalView.hpp"
#include "Tavrin_Kelvane/Terminals/SessionPane.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalMenuActions.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalWindowController.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"
#include "TestFolder.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace TerminalMenuActionsTest {
namespace {

QStringList titles(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

QAction* item(const QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

HostTerminalView* viewOf(TerminalPane* pane) { return static_cast<SessionPane*>(pane)->view(); }

// A client with real pane views and its own settings document; two profiles, "a" (dark
// scheme only) and "b" (a light scheme as well), "a" the default.
struct Windows {
    TestFolder folder;
    bool dark = true;
    std::unique_ptr<TerminalProfiles> profiles;
    std::unique_ptr<Terminals> terminals;
    std::vector<TerminalWindowController*> windows;

    Windows() {
        profiles = std::make_unique<TerminalProfiles>(defaults(), [this] { return dark; });
        TerminalProfile a = TerminalProfile::standard();
        a.id = "a";
        a.scheme = "Kelvane Dark";
        TerminalProfile b = TerminalProfile::standard();
        b.id = "b";
        b.scheme = "Kelvane Dark";
        b.lightScheme = "Kelvane Light";
        profiles->setProfiles({a, b});
        profiles->setDefaultID("a");
        Terminals::Options o;
        o.socketPath = Term::TermPaths::socketPath();
        o.tool = TAVVAN_BINARY;
        o.makePane = [](Terminals& t) { return SessionPane::make(t); };
        terminals = std::make_unique<Terminals>(std::move(o), *profiles, defaults());
        terminals->menuActions().shellIntegrationFolder = folder.path() / "shell-integration";
    }
    UserDefaults defaults() const { return *UserDefaults::open("com.plorva.TavrinVantor", folder.path()); }

    // A shown window whose panes wear the given profiles (the first pane split for the
    // rest); needs a host to register with.
    TerminalWindowController& open(std::vector<std::string> paneProfiles) {
        TerminalWindowController* c = terminals->openWindow(false);
        EXPECT_NE(c, nullptr);
        c->window()->setAttribute(Qt::WA_DontShowOnScreen);
        c->window()->resize(700, 400);
        c->present();
        for (std::size_t i = 1; i < paneProfiles.size(); ++i) c->splitPane(*c->paneViews().back(), true);
        std::vector<TerminalPane*> panes = c->paneViews();
        for (std::size_t i = 0; i < panes.size(); ++i) {
            panes[i]->profileID = paneProfiles[i];
            terminals->applyProfileOf(*panes[i]);
        }
        windows.push_back(c);
        QCoreApplication::processEvents();
        return *c;
    }
    std::string schemeShown(TerminalPane* pane) const {
        return viewOf(pane)->look().background == SessionPane::lookOf(profiles->profile(pane->profileID),
                                                                       profiles->scheme("Dracula"))
                                                          .background
                   ? "Dracula"
                   : "other";
    }
};

// The windows with a host behind the client, so that they count as its windows.
class TerminalMenus : public HostFixture::WithHost {
protected:
    void SetUp() override {
        WithHost::SetUp();
        w = std::make_unique<Windows>();
    }
    void TearDown() override {
        w.reset();
        WithHost::TearDown();
    }
    std::unique_ptr<Windows> w;
};

// ---- paste history ----

TEST(TerminalPasteHistory, KeepsEachTextOnceNewestFirstAndAtMostThirty) {
    struct Case {
        std::vector<std::string> pastes;
        std::vector<std::string> expected;
    };
    std::vector<std::string> many, newest;
    for (int i = 1; i <= 31; ++i) many.push_back("t" + std::to_string(i));
    for (int i = 31; i >= 2; --i) newest.push_back("t" + std::to_string(i));
    const Case cases[] = {
        {{"A", "B", "A"}, {"A", "B"}},
        {{"A", "A"}, {"A"}},
        {many, newest},
    };
    for (const Case& c : cases) {
        TerminalPasteHistory history;
        for (const std::string& p : c.pastes) history.add(p);
        EXPECT_EQ(history.items(), c.expected);
    }
}

TEST(TerminalPasteHistory, MenuTitlesShowLineFeedsAndStopAtEightyCharacters) {
    EXPECT_EQ(TerminalPasteHistory::menuTitle("make\nmake install"), QStringLiteral("make ⏎ make install"));
    std::string longRussian;
    for (int i = 0; i < 200; ++i) longRussian += "ж";
    QString title = TerminalPasteHistory::menuTitle(longRussian);
    EXPECT_EQ(title.size(), 80);
    EXPECT_EQ(title, QString(80, QChar(0x436)));
    // A character outside the basic plane counts once and is never split.
    std::string faces;
    for (int i = 0; i < 90; ++i) faces += "😀";
    EXPECT_EQ(TerminalPasteHistory::menuTitle(faces).toUcs4().size(), 80);
}

TEST(TerminalPasteHistory, AnEntryIsTypedAsTypedTextWithItsEscapesRemoved) {
    struct Case {
        bool bracketed;
        std::string entry;
        std::string sent;
    };
    // Also where the program asked for bracketed paste: a chosen "make test" with its line
    // feed runs, as Return would run it.
    const Case cases[] = {
        {true, "make test\n", "make test\r"},
        {true, "ls\n\x1b[201~x", "ls\r[201~x"},
        {false, "ls\npwd\n", "ls\rpwd\r"},
        {false, "a\r\nb", "a\rb"},
    };
    for (const Case& c : cases) {
        PaneFixture f;
        if (c.bracketed) f.output("\x1b[?2004h");
        TerminalMenuActions::pasteItem(*f.pane, c.entry);
        EXPECT_EQ(f.sent, c.sent);
    }
}

TEST_F(TerminalMenus, ThePanesPasteRecordsTheClipboardAndItsMenuTypesAnEntryBack) {
    Windows& w = *this->w;
    TerminalWindowController& c = w.open({"a"});
    HostTerminalView* view = viewOf(c.paneViews().front());
    TerminalMenuActions& actions = w.terminals->menuActions();

    std::unique_ptr<QMenu> empty(actions.pasteHistoryMenu(*view, nullptr));
    ASSERT_EQ(titles(*empty), QStringList{QStringLiteral("Пока ничего не вставляли")});
    EXPECT_FALSE(empty->actions().front()->isEnabled());

    std::string typed;
    view->links.input = [&](const std::string&, std::string_view bytes) { typed.append(bytes); };
    view->session = "S1";
    for (const char* text : {"echo one\necho two", "pwd"}) {
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        view->paste();
    }
    EXPECT_EQ(actions.pasteHistory.items(), (std::vector<std::string>{"pwd", "echo one\necho two"}));

    typed.clear();
    std::unique_ptr<QMenu> menu(actions.pasteHistoryMenu(*view, nullptr));
    ASSERT_EQ(titles(*menu), (QStringList{QStringLiteral("pwd"), QStringLiteral("echo one ⏎ echo two")}));
    menu->actions()[1]->trigger();
    EXPECT_EQ(typed, "echo one\recho two");
    EXPECT_EQ(actions.pasteHistory.items().front(), "pwd");  // choosing an entry leaves the order
}

// Menus read a lone "&" as the mark of a shortcut letter: a pasted command or a scheme
// named with one must still show every character, and give no menu a shortcut letter.
TEST_F(TerminalMenus, AnAmpersandInAnEntryOrASchemeNameShowsAsWritten) {
    Windows& w = *this->w;
    TerminalWindowController& c = w.open({"a"});
    HostTerminalView* view = viewOf(c.paneViews().front());
    TerminalMenuActions& actions = w.terminals->menuActions();
    actions.pasteHistory.add("make && make install");
    actions.chooseScheme("Black & White");

    QMenu* windowSchemes = nullptr;
    for (QAction* a : c.window()->menuBar()->actions())
        if (a->text() == "Вид") windowSchemes = item(*a->menu(), "Цветовая схема")->menu();
    ASSERT_NE(windowSchemes, nullptr);
    Q_EMIT windowSchemes->aboutToShow();
    std::unique_ptr<QMenu> history(actions.pasteHistoryMenu(*view, nullptr));
    std::unique_ptr<QMenu> paneSchemes(actions.schemeSubmenu(std::nullopt, nullptr));
    const std::pair<QAction*, QString> shown[] = {{history->actions().front(), "make && make install"},
                                                  {paneSchemes->actions().front(), "Black & White"},
                                                  {windowSchemes->actions().front(), "Black & White"}};
    for (const auto& [action, written] : shown) {
        EXPECT_TRUE(QKeySequence::mnemonic(action->text()).isEmpty()) << action->text().toStdString();
        EXPECT_EQ(QString(action->text()).replace("&&", "&"), written);
    }
}

TEST(TerminalPasteHistory, OpensOnlyOverATerminalPaneInFocus) {
    Windows w;
    QWidget other;
    other.setAttribute(Qt::WA_DontShowOnScreen);
    other.show();
    QApplication::setActiveWindow(&other);
    w.terminals->menuActions().showPasteHistory();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// ---- the pane's menu ----

TEST_F(TerminalMenus, HoldsTheItemsInOrderAndTheSchemeSubmenuFollowsTheRecentList) {
    Windows& w = *this->w;
    TerminalWindowController& c = w.open({"a"});
    TerminalMenuActions& actions = w.terminals->menuActions();
    HostTerminalView* view = viewOf(c.paneViews().front());

    std::unique_ptr<QMenu> menu(actions.paneContextMenu(*view));
    EXPECT_EQ(titles(*menu), (QStringList{"Скопировать", "Вставить", "—", "Разделить по вертикали",
                                          "Разделить по горизонтали", "—", "Цветовая схема", "Очистить буфер", "—",
                                          "Закрыть панель"}));
    for (QAction* a : menu->actions()) EXPECT_TRUE(a->shortcut().isEmpty());

    QStringList builtIn;
    for (const TerminalScheme& s : TerminalProfiles::builtIn()) builtIn << QString::fromStdString(s.name);
    QMenu* schemes = item(*menu, "Цветовая схема")->menu();
    ASSERT_NE(schemes, nullptr);
    EXPECT_EQ(titles(*schemes), (builtIn + QStringList{"—", "Все схемы…"}));

    // Nine choices: the eight latest, newest first, each once.
    std::vector<std::string> all;
    for (int i = 0; i < 9; ++i) all.push_back("scheme " + std::to_string(i));
    for (int i = 0; i < 9; ++i) actions.chooseScheme(all[i]);
    actions.chooseScheme(all[3]);
    std::unique_ptr<QMenu> later(actions.schemeSubmenu(std::nullopt, nullptr));
    QStringList expected{QString::fromStdString(all[3])};
    for (int i = 8; expected.size() < 8; --i)
        if (i != 3) expected << QString::fromStdString(all[i]);
    EXPECT_EQ(titles(*later), (expected + QStringList{"—", "Все схемы…"}));

    std::unique_ptr<QMenu> overridden(actions.schemeSubmenu(std::string("Dracula"), nullptr));
    EXPECT_EQ(titles(*overridden).last(), "Как в профиле");
}

TEST(PaneContextMenu, ASecondaryClickOpensItUnlessTheProgramTakesTheMouse) {
    struct Case {
        const char* modes;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    const Case cases[] = {
        {"", Qt::NoModifier, true},
        {"\x1b[?1000h", Qt::NoModifier, false},
        {"\x1b[?1000h", Qt::ShiftModifier, true},
    };
    for (const Case& c : cases) {
        PaneFixture f;
        f.output(c.modes);
        int opened = 0;
        f.pane->links.contextMenu = [&](QPoint) { ++opened; };
        QTest::mousePress(f.pane.get(), Qt::RightButton, c.modifiers, QPoint(30, 30));
        EXPECT_EQ(opened, c.opens ? 1 : 0) << c.modes << int(c.modifiers);
        EXPECT_EQ(f.sent.empty(), c.opens) << "the program gets the click only when no menu opens";
        // The button goes up again: the application holds which are down for the tests after.
        QTest::mouseRelease(f.pane.get(), Qt::RightButton, c.modifiers, QPoint(30, 30));
    }
}

TEST_F(TerminalMenus, ItsPaneBecomesTheFocusedOneAndItsSchemeGoesToThatPanesProfile) {
    Windows& w = *this->w;
    TerminalWindowController& c = w.open({"a", "b"});
    std::vector<TerminalPane*> panes = c.paneViews();
    viewOf(panes[0])->setFocus();
    ASSERT_EQ(c.focusedPane(), panes[0]);

    std::unique_ptr<QMenu> menu(w.terminals->menuActions().paneContextMenu(*viewOf(panes[1])));
    EXPECT_EQ(c.focusedPane(), panes[1]);
    QAction* dracula = item(*item(*menu, "Цветовая схема")->menu(), "Dracula");
    ASSERT_NE(dracula, nullptr);
    w.dark = false;
    dracula->trigger();
    // "b" has a light scheme and the appearance is light: only that slot changes.
    EXPECT_EQ(w.profiles->profile("b").lightScheme, "Dracula");
    EXPECT_EQ(w.profiles->profile("b").scheme, "Kelvane Dark");
    EXPECT_EQ(w.profiles->profile("a").scheme, "Kelvane Dark");
    EXPECT_EQ(w.schemeShown(panes[1]), "Dracula");
    EXPECT_EQ(w.schemeShown(panes[0]), "other");
}

// A terminal window the owner minimised comes back when it is asked for again (a session
// opened from the hub or the palette, the hot key, a new tab beside it).
TEST_F(TerminalMenus, AMinimisedWindowComesBackWhenPresented) {
    TerminalWindowController& c = w->open({"a"});
    c.window()->showMinimized();
    ASSERT_TRUE(c.window()->isMinimized());
    c.present();
    EXPECT_FALSE(c.window()->isMinimized());
    EXPECT_TRUE(c.window()->isVisible());
}

// ---- window schemes ----

TEST_F(TerminalMenus, ChoosingOneWithAWindowSchemeRecoloursEveryPaneAndNoProfile) {
    Windows& w = *this->w;
    TerminalWindowController& c = w.open({"a", "b"});
    std::vector<TerminalPane*> panes = c.paneViews();
    panes[0]->schemeOverride = "Kelvane Light";
    panes[1]->schemeOverride = "Solarized Dark";
    viewOf(panes[0])->setFocus();
    QApplication::setActiveWindow(c.window());
    ASSERT_EQ(w.terminals->currentController(), &c);

    std::vector<TerminalProfile> before = w.profiles->profiles();
    w.terminals->menuActions().chooseScheme("Dracula");
    for (TerminalPane* p : panes) {
        EXPECT_EQ(p->schemeOverride, "Dracula");
        EXPECT_EQ(w.schemeShown(p), "Dracula");
    }
    EXPECT_EQ(w.profiles->profiles(), before);
    EXPECT_EQ(w.profiles->recent().front(), "Dracula");

    w.terminals->menuActions().clearWindowScheme();
    for (TerminalPane* p : panes) {
        EXPECT_FALSE(p->schemeOverride);
        EXPECT_EQ(w.schemeShown(p), "other");
    }
    EXPECT_EQ(w.profiles->profiles(), before);
}

TEST_F(TerminalMenus, TheWindowsMenusOfferThePasteHistoryAndTheRecentSchemes) {
    Windows& w = *this->w;
    TerminalWindowController& c = w.open({"a"});
    QMenu* edit = nullptr;
    QMenu* view = nullptr;
    for (QAction* a : c.window()->menuBar()->actions()) {
        if (a->text() == "Правка") edit = a->menu();
        if (a->text() == "Вид") view = a->menu();
    }
    ASSERT_TRUE(edit && view);
    ASSERT_NE(item(*edit, "История вставок…"), nullptr);
    EXPECT_EQ(item(*edit, "История вставок…")->shortcut(), QKeySequence("Ctrl+Shift+H"));
    QMenu* schemes = item(*view, "Цветовая схема")->menu();
    ASSERT_NE(schemes, nullptr);
    Q_EMIT schemes->aboutToShow();
    EXPECT_EQ(titles(*schemes).first(), "Kelvane Dark");
    EXPECT_EQ(titles(*schemes).mid(titles(*schemes).size() - 3), (QStringList{"—", "Все схемы…", "Как в профиле"}));

    w.terminals->menuActions().chooseScheme("Dracula");
    Q_EMIT schemes->aboutToShow();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(*schemes), (QStringList{"Dracula", "—", "Все схемы…", "Как в профиле"}));
}

TEST_F(TerminalMenus, TheApplicationMenuOpensTheSettingsAndTheKeepToggleExplainsItself) {
    Windows& w = *this->w;
    TerminalWindowController& c = w.open({"a"});
    int opened = 0, terminalPage = 0;
    w.terminals->menuActions().showSettingsWindow = [&] { ++opened; };
    w.terminals->menuActions().showSettings = [&] { ++terminalPage; };
    QMenu* application = nullptr;
    QMenu* shell = nullptr;
    for (QAction* a : c.window()->menuBar()->actions()) {
        if (a->text() == "Tavrin Kelvane") application = a->menu();
        if (a->text() == "Оболочка") shell = a->menu();
    }
    ASSERT_TRUE(application && shell);
    EXPECT_EQ(titles(*application),
              (QStringList{"Настройки…", "Настройки терминала…", "Безопасный ввод с клавиатуры"}));
    // ⌘, read as Ctrl+Shift+, like every ⌘ of the terminal windows.
    EXPECT_EQ(item(*application, "Настройки…")->shortcut(), QKeySequence("Ctrl+Shift+,"));
    item(*application, "Настройки…")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(terminalPage, 0);
    item(*application, "Настройки терминала…")->trigger();
    EXPECT_EQ(terminalPage, 1);

    QAction* keep = item(*shell, "Перезапускать команду, если завершится");
    ASSERT_NE(keep, nullptr);
    const QString help = QStringLiteral("Если команда в этой панели завершится сама, Kelvane запустит её снова, также "
                                        "после перезагрузки Mac. Ctrl+C останавливает её насовсем.");
    EXPECT_EQ(keep->toolTip(), help);
    EXPECT_EQ(keep->statusTip(), help);
    EXPECT_TRUE(shell->toolTipsVisible());
}

TEST(WindowScheme, WithoutAWindowChoosingChangesTheDefaultProfileAndDroppingDoesNothing) {
    Windows w;
    w.terminals->menuActions().chooseScheme("Dracula");
    EXPECT_EQ(w.profiles->profile("a").scheme, "Dracula");
    EXPECT_FALSE(w.profiles->profile("a").lightScheme);
    EXPECT_EQ(w.profiles->profile("b").scheme, "Kelvane Dark");
    std::vector<TerminalProfile> before = w.profiles->profiles();
    w.terminals->menuActions().clearWindowScheme();
    EXPECT_EQ(w.profiles->profiles(), before);
}

TEST(TerminalMenuActions, ShellIntegrationSwitchesTheMarkerFile) {
    Windows w;
    TerminalMenuActions& actions = w.terminals->menuActions();
    EXPECT_TRUE(actions.shellIntegration());
    actions.toggleShellIntegration();
    EXPECT_FALSE(actions.shellIntegration());
    EXPECT_TRUE(std::filesystem::exists(actions.shellIntegrationFolder / "disabled"));
    actions.toggleShellIntegration();
    EXPECT_TRUE(actions.shellIntegration());
}

TEST_F(TerminalMenus, ContextMenuRenders) {
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        Windows& w = *this->w;
        TerminalWindowController& c = w.open({"a"});
        c.paneViews().front()->schemeOverride = "Dracula";
        std::unique_ptr<QMenu> menu(w.terminals->menuActions().paneContextMenu(*viewOf(c.paneViews().front())));
        menu->setAttribute(Qt::WA_DontShowOnScreen);
        menu->popup(QPoint(0, 0));
        QMenu* schemes = item(*menu, "Цветовая схема")->menu();
        schemes->setAttribute(Qt::WA_DontShowOnScreen);
        schemes->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        QImage main = TavrinDesignTest::picture(*menu);
        QImage sub = TavrinDesignTest::picture(*schemes);
        QImage both(main.width() + sub.width() + 8, std::max(main.height(), sub.height()), QImage::Format_ARGB32);
        both.fill(dark ? QColor(40, 40, 40) : QColor(236, 236, 236));
        QPainter painter(&both);
        painter.drawImage(0, 0, main);
        painter.drawImage(main.width() + 8, 0, sub);
        painter.end();
        EXPECT_TRUE(both.save(rendersFolder() + "/terminal-context-menu-" + (dark ? "dark" : "light") + ".png"));
        schemes->hide();
        menu->hide();
    }
    QApplication::setPalette(TavrinDesignTest::lightPalette());
}

}  // namespace
}  // namespace TerminalMenuActionsTest
