// The main window's command palette: its commands and their order, search, keys, running a
// command and its usage record, the panel over the main window, and its renders.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Palette/PaletteView.hpp"
#include "Tavrin_Kelvane/Palette/VantorCommands.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace paletteTest {
namespace {

// Opens the settings suite anew on each call. When it cannot be opened this throws, which fails
// the running test instead of letting it go on without a store.
UserDefaults defaults() {
    std::optional<UserDefaults> d = UserDefaults::open(QueueGuardSettings::suite);
    if (!d) throw std::runtime_error("no settings document");
    return std::move(*d);
}

std::vector<std::string> ids(const std::vector<PaletteCommand>& commands) {
    std::vector<std::string> out;
    for (const PaletteCommand& c : commands) out.push_back(c.id);
    return out;
}

// Thirteen ids in list order. Later checks count from here: "section:move" is at index 7, and the
// first settings pane follows at index 13.
const std::vector<std::string> sectionIds{
    "section:overview", "section:activity", "section:power",    "section:queue",     "section:nettrail",
    "section:cleanup",  "section:disk",     "section:move",     "section:updates",   "section:uninstall",
    "section:terminal", "section:macs",     "section:access"};

TEST(VantorCommands, ListSectionsPanesChecksTheLinkTheGuideAndTheTourInOrder) {
    using enum SettingsPane;
    for (const bool offerClaude : {false, true}) {
        // The actions are left empty because these commands are only listed, never run.
        const std::vector<PaletteCommand> list =
            VantorCommands::commands({{general, menuBar, notifications, internet, ai}, offerClaude, std::nullopt, {}}, {});
        std::vector<std::string> expected = sectionIds;
        for (const char* id : {"settings:general", "settings:menuBar", "settings:notifications", "settings:internet",
                               "settings:ai", "checkUpdates"})
            expected.push_back(id);
        // The link is the one optional entry here: the list has 13 sections, 5 panes and 3 fixed
        // commands, so 21 ids without it and 22 with it.
        if (offerClaude) expected.push_back("connectClaude");
        expected.push_back("guide");
        expected.push_back("tour");
        EXPECT_EQ(ids(list), expected);
        // Ranked with no usage, an empty query keeps exactly that order.
        std::vector<CommandPalette::Entry> entries;
        for (const PaletteCommand& c : list) entries.push_back({c.id, c.title, c.keywords});
        EXPECT_EQ(CommandPalette::rank(entries, "", {}, Clock::now()), expected);
        // The title of this section does not contain "SSD"; the match comes from its keywords,
        // which are checked below.
        EXPECT_EQ(CommandPalette::rank(entries, "SSD", {}, Clock::now()), std::vector<std::string>{"section:move"});
    }
    const std::vector<PaletteCommand> list = VantorCommands::commands({{general}, false, std::nullopt, {}}, {});
    EXPECT_EQ(list[7].title, "Внешний диск");
    EXPECT_EQ(list[7].detail, "раздел");
    EXPECT_EQ(list[7].keywords, "раздел, перенести, SSD, внешний");
    EXPECT_EQ(list[13].title, "Основные");
    EXPECT_EQ(list[13].detail, "настройки");

    // The connected modules come after the link, before the guide, and open by their id.
    std::vector<std::string> opened;
    VantorCommands::Actions actions;
    actions.openModule = [&](const std::string& id) { opened.push_back(id); };
    const std::vector<PaletteCommand> withModules = VantorCommands::commands(
        {{general}, true, std::nullopt, {{"bar", "Corvel"}, {"day", "Sennet"}}}, actions);
    const std::vector<std::string> all = ids(withModules);
    // The last five ids cover everything after the update check. Third from the end is
    // "module:day", which is why size() - 3 is used below.
    const std::vector<std::string> tail(all.end() - 5, all.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"connectClaude", "module:bar", "module:day", "guide", "tour"}));
    EXPECT_EQ(withModules[withModules.size() - 3].title, "Открыть Sennet");
    // Running the command hands over the module's own id, "day", without the "module:" prefix of
    // the command id.
    withModules[withModules.size() - 3].run();
    EXPECT_EQ(opened, std::vector<std::string>{"day"});
}

// A palette over three commands that records what it runs and whether it closed.
struct Scene {
    std::vector<std::string> ran;
    int closed = 0;
    // Declared last, so the record and the counter exist before the view whose callbacks write to
    // them, and outlive it.
    PaletteView view;

    Scene()
        : view([this] {
              PaletteView::Options o;
              o.commands = {{"a", "Alpha", "", "", {}}, {"b", "Beta", "detail", "", {}}, {"c", "Gamma", "", "", {}}};
              o.run = [this](const PaletteCommand& c) { ran.push_back(c.id); };
              // Closing is only counted and the view stays alive, so the test can go on using it
              // after Escape.
              o.close = [this] { ++closed; };
              o.prompt = QStringLiteral("Раздел, действие или настройка…");
              return o;
          }()) {}
};

TEST(PaletteView, KeysMoveWithinTheListAndRunOrClose) {
    Scene scene;
    QLineEdit* field = scene.view.field();
    EXPECT_EQ(scene.view.list()->currentRow(), 0);
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(scene.view.list()->currentRow(), 0);
    // Five presses from row 0 stop at row 2, the last of three. As with Up on the first row, the
    // selection stays at the edge and does not wrap round.
    for (int i = 0; i < 5; ++i) QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(scene.view.list()->currentRow(), 2);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(scene.ran, std::vector<std::string>{"c"});
    // Typing ranks anew and selects the first row.
    QTest::keyClicks(field, "ta");
    EXPECT_EQ(scene.view.shownIds(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(scene.view.list()->currentRow(), 0);
    EXPECT_EQ(scene.view.list()->item(0)->text(), QStringLiteral("Beta"));
    // The keys are added to the text already there, so the query is now "tazz" and matches none of
    // the three commands.
    QTest::keyClicks(field, "zz");
    EXPECT_TRUE(scene.view.shownIds().empty());
    // The view itself is never shown here, so this asks whether the line would be visible if the
    // view were.
    EXPECT_TRUE(scene.view.emptyLine()->isVisibleTo(&scene.view));
    QTest::keyClick(field, Qt::Key_Return);  // nothing to run
    EXPECT_EQ(scene.ran.size(), 1u);
    QTest::keyClick(field, Qt::Key_Escape);
    // Exactly one close after a Return that ran a command and an Escape: the view does not itself
    // ask to be closed when it runs a command.
    EXPECT_EQ(scene.closed, 1);
    EXPECT_EQ(scene.ran.size(), 1u);
}

// Shows the main window over a quiet monitor for one test. The windows are process-wide and
// outlast a test unless taken down, so the destructor removes the settings window, then the main
// window, and only then stops the monitor they use.
struct WindowScene {
    WindowScene() : monitor(quietMonitor()) {
        // The tour is not the subject here.
        defaults().set("firstRunTourDone", true);
        MainWindow::show(monitor);
    }
    ~WindowScene() {
        if (QWidget* w = SettingsWindow::window()) w->close();
        // Closing may not remove the window at once, so the loop runs until it is gone and the
        // next test does not find it.
        pumpUntil([] { return !SettingsWindow::window(); });
        delete MainWindow::existing();
        monitor.willTerminate();
    }
    // Valid only while the main window exists, since the pointer is dereferenced unchecked.
    MainWindow& window() const { return *MainWindow::existing(); }
    Monitor monitor;
};

TEST(Palette, CtrlKOpensItOverTheMainWindowAndTheGuideComesFirstOnceRun) {
    WindowScene scene;
    MainWindow& window = scene.window();
    ASSERT_FALSE(window.palette());
    // A window shortcut: the window must be the active one.
    QApplication::setActiveWindow(&window);
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([&] { return window.palette() != nullptr; }));
    PaletteView* palette = window.palette();
    EXPECT_EQ(palette->parentWidget()->window(), &window);  // a panel, not a window
    EXPECT_EQ(palette->size(), QSize(560, 380));
    ASSERT_FALSE(palette->shownIds().empty());
    // With no usage recorded, the empty query keeps the commands in their listed order, which
    // starts with the overview.
    EXPECT_EQ(palette->shownIds().front(), "section:overview");
    // Escape closes it and records nothing.
    QTest::keyClick(palette->field(), Qt::Key_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !window.palette(); }));
    // The key must be absent altogether, not just hold an empty record. This also requires that
    // the suite had no usage stored when the test began.
    EXPECT_FALSE(defaults().object("vantorPaletteUsage"));
    // Ctrl+, opens the settings window.
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(pumpUntil([] { return SettingsWindow::window() != nullptr; }));
    SettingsWindow::window()->close();
    ASSERT_TRUE(pumpUntil([] { return !SettingsWindow::window(); }));

    window.showPalette();
    ASSERT_TRUE(window.palette());
    // Part of a word is enough to bring the guide to the front, so Return runs it without any move
    // in the list.
    window.palette()->field()->setText(QStringLiteral("инстр"));
    ASSERT_FALSE(window.palette()->shownIds().empty());
    ASSERT_EQ(window.palette()->shownIds().front(), "guide");
    QTest::keyClick(window.palette()->field(), Qt::Key_Return);
    // The palette's closing and the help window's appearance are waited for separately, as neither
    // has to be complete when the key press returns.
    ASSERT_TRUE(pumpUntil([&] { return !window.palette(); }));
    ASSERT_TRUE(pumpUntil([&] { return scene.monitor.help().window() && scene.monitor.help().window()->isVisible(); }));
    const CommandPalette::UsageMap usage = CommandPalette::loadUsage(defaults(), VantorCommands::usageKey);
    // One entry with a count of 1: opening the palette, typing and leaving with Escape leave no
    // trace, only the command that was run does.
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage.at("guide").count, 1);
    scene.monitor.help().window()->close();
    window.showPalette();
    ASSERT_FALSE(window.palette()->shownIds().empty());
    // The query is empty again, yet one recorded use now lifts the guide above "section:overview",
    // which came first before.
    EXPECT_EQ(window.palette()->shownIds().front(), "guide");
}

TEST(Palette, ADamagedUsageStoreReadsEmptyAndASettingsCommandOpensItsPane) {
    WindowScene scene;
    // These bytes are not valid JSON. Reading them must give an empty record, so the palette opens
    // in its default order instead of failing.
    defaults().set("vantorPaletteUsage", DefaultsData{"{not json"});
    MainWindow& window = scene.window();
    window.showPalette();
    ASSERT_TRUE(window.palette());
    ASSERT_FALSE(window.palette()->shownIds().empty());
    EXPECT_EQ(window.palette()->shownIds().front(), "section:overview");
    window.palette()->field()->setText(QStringLiteral("строка меню"));
    ASSERT_FALSE(window.palette()->shownIds().empty());
    EXPECT_EQ(window.palette()->shownIds().front(), "settings:menuBar");
    QTest::keyClick(window.palette()->field(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([] { return SettingsWindow::window() != nullptr; }));
    EXPECT_EQ(SettingsWindow::window()->windowTitle(), QStringLiteral("Строка меню"));
    // Running the command has replaced the damaged data with a readable record that holds just
    // this one use.
    EXPECT_EQ(CommandPalette::loadUsage(defaults(), VantorCommands::usageKey).size(), 1u);
}

// An open palette follows what it lists: a session made meanwhile appears at the monitor's
// next sample (which asks the host again), the typed query stays.
TEST(Palette, AnOpenPaletteShowsASessionMadeWhileItIsOpen) {
    // The list and the counter are declared before the scene because the monitor's callback refers
    // to them, so they are destroyed after it.
    std::vector<Term::TermSessionInfo> sessions;
    int asked = 0;
    WindowScene scene;
    // Stands in for the terminal host: it returns the sessions held by the test and counts only
    // the calls that ask the host. It is set before the palette opens, so the first listing
    // already goes through it.
    scene.monitor.terminalEntries = [&](bool askHost) {
        if (askHost) ++asked;
        VantorCommands::TerminalEntries entries;
        entries.sessions = sessions;
        entries.openNew = [] {};
        entries.openSession = [](const std::string&) {};
        return entries;
    };
    MainWindow& window = scene.window();
    window.showPalette();
    ASSERT_TRUE(window.palette());
    EXPECT_EQ(asked, 1);
    window.palette()->field()->setText(QStringLiteral("сессию"));
    // Looks the palette up again on each call, so it may be used only while the palette is open.
    const auto shows = [&](const std::string& id) {
        const std::vector<std::string> shown = window.palette()->shownIds();
        return std::find(shown.begin(), shown.end(), id) != shown.end();
    };
    EXPECT_FALSE(shows("session:n1"));
    Term::TermSessionInfo made;
    made.id = "n1";
    made.title = "deploy";
    sessions.push_back(made);
    // The signal is sent by hand, so the refresh does not depend on when the monitor next samples.
    // The new session matches the typed word because session titles begin with "Открыть сессию: ".
    Q_EMIT scene.monitor.changed(Monitor::Published::snapshot);
    ASSERT_TRUE(pumpUntil([&] { return shows("session:n1"); }));
    // A lower bound, since further refreshes during the wait may ask as well.
    EXPECT_GE(asked, 2) << "each sample asks the host for its sessions again";
    EXPECT_EQ(window.palette()->field()->text(), QStringLiteral("сессию"));
    // A change of the integration lists anew too.
    sessions.clear();
    // Refreshing must also remove entries: the session disappears once the source no longer has
    // it.
    Q_EMIT scene.monitor.changed(Monitor::Published::integration);
    ASSERT_TRUE(pumpUntil([&] { return !shows("session:n1"); }));
}

TEST(VantorCommands, TerminalsAddANewTerminalAndTheUnshownSessionsBeforeTheUpdateCheck) {
    std::vector<std::string> opened;
    VantorCommands::TerminalEntries terminals;
    // The two sessions differ in their foreground program. "make" becomes the detail of the first
    // command, while the second has none and its detail stays empty.
    Term::TermSessionInfo build, plain;
    build.id = "a1";
    build.title = "build";
    build.foreground = "make";
    plain.id = "b2";
    plain.title = "zsh";
    terminals.sessions = {build, plain};
    terminals.openNew = [&] { opened.push_back("new"); };
    terminals.openSession = [&](const std::string& id) { opened.push_back(id); };
    VantorCommands::State state{{SettingsPane::general}, false, terminals, {}};
    // The actions are empty, yet the terminal commands below can be run: their callbacks come with
    // the terminal entries in the state.
    const std::vector<PaletteCommand> list = VantorCommands::commands(state, {});
    std::vector<std::string> expected = sectionIds;
    for (const char* id : {"settings:general", "newTerminal", "session:a1", "session:b2", "checkUpdates", "guide", "tour"})
        expected.push_back(id);
    EXPECT_EQ(ids(list), expected);
    // After the 13 sections and one settings pane, the new terminal is at index 14 and the
    // sessions at 15 and 16, so this is "session:a1".
    const PaletteCommand& first = list[sectionIds.size() + 2];
    EXPECT_EQ(first.title, "Открыть сессию: build");
    EXPECT_EQ(first.detail, "make");
    EXPECT_EQ(list[sectionIds.size() + 3].detail, "") << "no foreground program";
    EXPECT_EQ(list[sectionIds.size() + 1].title, "Новый терминал");
    list[sectionIds.size() + 1].run();
    first.run();
    // The session callback receives the plain id "a1", without the "session:" prefix of the
    // command id.
    EXPECT_EQ(opened, (std::vector<std::string>{"new", "a1"}));
}

TEST(Palette, RendersEmptyFoundAndNothingFound) {
    Monitor monitor(quietMonitor());
    const struct {
        const char* name;
        const char* query;
    } states[] = {{"palette", ""}, {"palette-ssd", "SSD"}, {"palette-nothing", "qqqq"}};
    // Returns a builder for one query. The captured pointer refers to a string literal, so it
    // stays valid however late the builder runs, and the frame owns the view as its parent.
    const auto make = [](const char* query) {
        return [query](QWidget& frame) -> QWidget* {
            VantorCommands::State state{SettingsPanes::visible(false), false, std::nullopt, {}};
            PaletteView::Options o;
            // The commands are built inside the builder, so their titles are made while the locale
            // chosen for that render is in force.
            o.commands = VantorCommands::commands(state, {});
            o.prompt = QStringLiteral("Раздел, действие или настройка…");
            auto* view = new PaletteView(std::move(o), &frame);
            view->field()->setText(QString::fromUtf8(query));
            return view;
        };
    };
    {
        // The enclosing block ends the Russian locale before the Hebrew one is set.
        TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
        for (const auto& s : states) renderViewIn(s.name, "", Qt::LeftToRight, PaletteView::width, make(s.query));
    }
    TavrinDesignTest::DefaultLocale hebrew(TavrinDesignTest::hebrew());
    // Hebrew is rendered right to left and only with an empty query, under a suffix of its own so
    // it does not share a name with the Russian render.
    renderViewIn("palette", "-he", Qt::RightToLeft, PaletteView::width, make(""));
    monitor.willTerminate();
}

}  // namespace
}  // namespace paletteTest
