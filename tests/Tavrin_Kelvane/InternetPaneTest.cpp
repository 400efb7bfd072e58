/*
 * Builds an InternetPane on a preview NetGuardController and a fan rig, and checks the pane
 * through its child widgets. PaneFixture holds both controllers; a test hands it a config and
 * status, then makes the pane, clicks or changes something, and reads the widgets or the
 * controller's config. Rows and buttons are found by object name, such as "link-b0" with "up"
 * inside it. The pane takes the controllers by reference, so the fixture is declared before it.
 * Changes that arrive through the event queue need a pump before they are checked.
 */
#include "EventLoop.hpp"
#include "Tavrin_Kelvane/NetGuard/InternetPane.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardTexts.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/SmallViews/Tag.hpp"
#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "VantorCore/Fans/FanRig.hpp"
#include "ViewRender.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "WidgetsOfKind.hpp"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace internetPaneTest {
namespace {

// Health follows from `present`, and usage is filled in for metered links alone. The interface
// name is built from the id: "a" gives "etha", while "b0" gives "usb0".
NetGuardLinkStatus linkStatus(const std::string& id, const std::string& name, bool present, bool metered = false) {
    NetGuardLinkStatus l;
    l.service = {id, name, id == "b0" ? "usb0" : "eth" + id, present, false};
    l.enabled = true;
    l.metered = metered;
    l.health = present ? NetGuardHealth::ok : NetGuardHealth::absent;
    if (metered) {
        NetGuardUsage usage;
        usage.month = "2026-12";
        // Over the 1000 MB warning that the render test sets, whether a megabyte is counted as
        // 1,000,000 bytes (1250 MB) or as 1,048,576 (about 1192 MB).
        usage.monthBytes = 1'250'000'000;
        l.usage = usage;
    }
    return l;
}

// A preview controller for the pane, and a fan controller whose helper is ready or not.
struct PaneFixture {
    explicit PaneFixture(bool helperReady) {
        // The state is set before the rig starts, so the rig comes up with the helper already
        // ready or not.
        rig.service->state = helperReady ? FanHelperService::Status::enabled : FanHelperService::Status::notRegistered;
        rig.start();
    }
    void show(NetGuardConfig config, NetGuardStatus status, std::vector<NetGuardHistoryEntry> history = {}) {
        // Copied from the config so that the two cannot disagree. It has to happen before the
        // config is moved away in the next line.
        status.enabled = config.enabled;
        guardian.preview(std::move(status), std::move(config), std::move(history));
        // Lets queued updates run now, so a pane made after this call starts from the shown state.
        pumpQueued();
    }
    fanRig::Rig rig;
    // The options are filled in by a lambda called on the spot, which lets a member initializer
    // change one field and keep the defaults of the rest.
    NetGuardController guardian{[] {
        NetGuardController::Options o;
        o.preview = true;
        return o;
    }()};
};

// The ids and their order match threeStatuses. Link x stands between the other two and is absent
// there, which is what the test of moving over a hidden link relies on.
NetGuardConfig threeLinks() {
    NetGuardConfig c;
    c.enabled = true;
    c.links = {{"a", true, false}, {"x", true, false}, {"b0", true, true}};
    return c;
}

NetGuardStatus threeStatuses() {
    NetGuardStatus s;
    s.active = "a";
    s.links = {linkStatus("a", "ISP one", true), linkStatus("x", "Dock", false), linkStatus("b0", "ISP two", true, true)};
    return s;
}

// Entries lie 60 seconds apart, and the minute is part of the target name, so a line on screen can
// be traced to its entry: minute 180 reads "ISP two 180".
NetGuardHistoryEntry switchAt(int minute) {
    NetGuardHistoryEntry e;
    e.event.kind = NetGuardEvent::Kind::failover;
    e.event.date = Clock::fromSecondsSince1970(1'780'000'000 + minute * 60);
    e.fromName = "ISP one";
    e.toName = "ISP two " + std::to_string(minute);
    return e;
}

TEST(InternetPane, MovingAShownLinkSwapsItWithItsShownNeighbourOverAHiddenOne) {
    PaneFixture f(true);
    f.show(threeLinks(), threeStatuses());
    InternetPane pane(f.guardian, *f.rig.fans);
    auto* b = pane.findChild<QWidget*>("link-b0");
    ASSERT_TRUE(b);
    // The hidden link sits in the closed group of others; the shown ones are a, then b0.
    EXPECT_FALSE(pane.findChild<QWidget*>("link-a")->findChild<QToolButton*>("up")->isEnabled());
    b->findChild<QToolButton*>("up")->click();
    std::vector<std::string> order;
    for (const NetGuardLink& l : f.guardian.config().links) order.push_back(l.id);
    // From a, x, b0 the move swaps b0 with a and leaves x in its place. Swapping with the direct
    // neighbour would give a, b0, x, and the shown order would look unchanged.
    EXPECT_EQ(order, (std::vector<std::string>{"b0", "x", "a"}));
}

TEST(InternetPane, ItsGroupsAreSettingsBoxesAndItsSwitchesSettingsToggles) {
    PaneFixture f(true);
    f.show(threeLinks(), threeStatuses(), {switchAt(1)});
    InternetPane pane(f.guardian, *f.rig.fans);
    std::vector<QString> titles;
    // A group without a title is written as "-", so the list still shows where it stands among the
    // others.
    for (const SettingsGroup* group : widgetsOfKind<SettingsGroup>(pane))
        titles.push_back(group->title() ? group->title()->text() : QStringLiteral("-"));
    EXPECT_EQ(titles, (std::vector<QString>{"-", "Подключения, по порядку", "Уведомления на Mac", "-", "-"}));
    std::vector<std::pair<QString, bool>> toggles;
    // Pairs each label with whether the toggle has an explanation, which only the first and the
    // last one do.
    for (const SettingsToggle* toggle : widgetsOfKind<SettingsToggle>(pane))
        toggles.emplace_back(toggle->check()->label()->text(), toggle->why() != nullptr);
    // An ASSERT, because the click below picks a toggle by its position in this list.
    ASSERT_EQ(toggles, (std::vector<std::pair<QString, bool>>{{"Интернет-сторож", true},
                                                               {"Переход на запасное подключение", false},
                                                               {"Возврат на основное", false},
                                                               {"Интернета нет нигде", false},
                                                               {"Возвращаться на основное самому", true}}));
    // A toggle writes its field through the controller.
    widgetsOfKind<SettingsToggle>(pane)[2]->check()->box()->click();
    EXPECT_FALSE(f.guardian.config().notifyBack);
}

TEST(InternetPane, EachLinkShowsItsStateSymbolAndTheActiveOneItsTag) {
    struct Case {
        NetGuardHealth health;
        std::string_view symbol;
        Tint tint;
    };
    // Suspect and portal share a symbol and a tint, and so only the other states can be told apart
    // by the symbol view alone.
    const Case cases[] = {{NetGuardHealth::unknown, "circle", Tint::secondary},
                          {NetGuardHealth::ok, "checkmark.circle.fill", Tint::green},
                          {NetGuardHealth::suspect, "exclamationmark.circle.fill", Tint::orange},
                          {NetGuardHealth::down, "xmark.circle.fill", Tint::red},
                          {NetGuardHealth::portal, "exclamationmark.circle.fill", Tint::orange},
                          {NetGuardHealth::absent, "circle.dashed", Tint::secondary}};
    PaneFixture f(true);
    NetGuardConfig config;
    config.enabled = true;
    NetGuardStatus status;
    // The first link is the active one, so the tag is expected at index 0, although that link's
    // health is unknown: the tag follows use and not health.
    status.active = "l0";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "l" + std::to_string(i);
        config.links.push_back({id, true, false});
        status.links.push_back(linkStatus(id, "Link " + std::to_string(i), true));
        // Replaces the health that linkStatus derived. The links are all passed as present, the
        // absent case too, so that only the health differs between the rows.
        status.links.back().health = cases[i].health;
    }
    f.show(config, status);
    InternetPane pane(f.guardian, *f.rig.fans);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto* row = pane.findChild<QWidget*>(QString::fromStdString("link-l" + std::to_string(i)));
        ASSERT_TRUE(row);
        const std::vector<SettingsSymbols::SymbolView*> symbols = widgetsOfKind<SettingsSymbols::SymbolView>(*row);
        // Must hold before front() is called, which is undefined on an empty vector.
        ASSERT_EQ(symbols.size(), 1u) << i;
        const SettingsSymbols::SymbolView* symbol = symbols.front();
        EXPECT_EQ(symbol->name(), cases[i].symbol) << i;
        EXPECT_EQ(symbol->tint(), cases[i].tint) << i;
        // Only the link in use carries the tag, in the accent colour.
        const std::vector<Tag*> tags = widgetsOfKind<Tag>(*row);
        EXPECT_EQ(tags.size(), i == 0 ? 1u : 0u) << i;
        const Tag* tag = tags.empty() ? nullptr : tags.front();
        if (tag) {
            EXPECT_EQ(tag->text(), "используется");
            // The accent is resolved for the tag itself, so the check holds in whichever
            // appearance the test runs.
            EXPECT_EQ(tag->color(),
                      TavrinDesign::TavrinTokens::accent(TavrinDesign::TavrinTokens::App::kelvane).resolved(*tag));
        }
    }
}

// The button shows exactly the named symbol, 16 points square: in the text colour of its
// row (the button's own palette is greyed while it is disabled), fainter when disabled.
void expectSymbol(const QToolButton& button, const QWidget& row, std::string_view name) {
    EXPECT_TRUE(button.text().isEmpty()) << button.text().toStdString();
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    const QSize side(16, 16);
    // Asks the button's icon for each mode and compares it with an icon drawn plainly in the
    // colour wanted for that mode. The button need not be in that state: a disabled one is checked
    // for its normal look as well.
    for (const auto& [mode, colour] : {std::pair{QIcon::Normal, TavrinDesign::primaryForeground(row.palette())},
                                       std::pair{QIcon::Disabled, TavrinDesign::tertiaryForeground(row.palette())}}) {
        const QIcon expected = SettingsSymbols::icon(name, colour, 16, button);
        // Compares the images pixel by pixel, so a wrong symbol, colour or size fails alike.
        EXPECT_EQ(button.icon().pixmap(side, mode).toImage(), expected.pixmap(side).toImage()) << name << " " << mode;
    }
}

TEST(InternetPane, TheMoveButtonsShowChevronsAndThePinMenuNoIndicator) {
    PaneFixture f(true);
    f.show(threeLinks(), threeStatuses());
    QWidget frame;
    // The frame is the parent and deletes the pane. It is declared after the fixture, so both are
    // gone before the controllers the pane refers to.
    auto* pane = new InternetPane(f.guardian, *f.rig.fans, {}, &frame);
    // The frame counts as shown and is laid out and styled, but no window appears on the screen.
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    pumpQueued();
    const QWidget* row = pane->findChild<QWidget*>("link-a");
    ASSERT_TRUE(row);
    for (const auto& [objectName, symbol, help] :
         {std::tuple{"up", "chevron.up", "Выше по порядку"}, std::tuple{"down", "chevron.down", "Ниже по порядку"}}) {
        const auto* button = row->findChild<QToolButton*>(objectName);
        ASSERT_TRUE(button) << objectName;
        expectSymbol(*button, *row, symbol);
        // The picture alone does not tell a user what a button does, so the same words are
        // required as tooltip and as the name read by screen readers.
        EXPECT_TRUE(button->autoRaise());
        EXPECT_EQ(button->toolTip(), help);
        EXPECT_EQ(button->accessibleName(), help);
    }
    auto* pin = row->findChild<QToolButton*>("pin");
    ASSERT_TRUE(pin);
    ASSERT_TRUE(pin->menu());
    EXPECT_EQ(pin->menu()->actions().size(), 2);
    // Drawn as the same button without a menu would be: no menu arrow beside the pin.
    QToolButton plain(&frame);
    plain.setAutoRaise(true);
    plain.setIcon(pin->icon());
    plain.setIconSize(pin->iconSize());
    // Icon, icon size and button size are taken from the pin button, so that a menu arrow is the
    // difference the picture comparison is left to find.
    plain.setFixedSize(pin->size());
    plain.show();
    EXPECT_EQ(pin->grab().toImage(), plain.grab().toImage());
}

TEST(InternetPane, ItsDrawnSymbolsFollowAChangeOfAppearance) {
    PaneFixture f(true);
    f.show(threeLinks(), threeStatuses());
    QWidget frame;
    // The light palette is set before the pane is made, so its first rows are drawn for it.
    frame.setPalette(TavrinDesignTest::lightPalette());
    auto* pane = new InternetPane(f.guardian, *f.rig.fans, {}, &frame);
    frame.setAttribute(Qt::WA_DontShowOnScreen);
    frame.show();
    // Turns null when the row is deleted. The test waits on exactly that, and a plain pointer
    // would be left dangling.
    const QPointer<QWidget> lightRow = pane->findChild<QWidget*>("link-a");
    ASSERT_TRUE(lightRow);
    // The rows are drawn anew for the dark window: light chevrons.
    frame.setPalette(TavrinDesignTest::darkPalette());
    // The rows are not replaced within setPalette itself, so the event loop runs until the old row
    // is gone.
    ASSERT_TRUE(pumpUntil([&] { return lightRow.isNull(); }));
    // A shown link, and one of the others, whose rows are made for their closed group.
    for (const char* name : {"link-a", "link-x"}) {
        // Looked up again by name, since the rows found before the change no longer exist.
        const QWidget* row = pane->findChild<QWidget*>(name);
        ASSERT_TRUE(row) << name;
        EXPECT_EQ(TavrinDesign::primaryForeground(row->palette()),
                  TavrinDesign::primaryForeground(TavrinDesignTest::darkPalette()));
        // Link a is first and its "up" is disabled, which greys the button's own palette. The row
        // is passed for that reason, to take the text colour from.
        expectSymbol(*row->findChild<QToolButton*>("up"), *row, "chevron.up");
    }
}

TEST(InternetPane, TheStateRowsControlFollowsPauseAndPin) {
    struct Case {
        bool paused;
        std::optional<std::string> pinned;
        QString control;
    };
    // The first case is paused and pinned at once and expects the control to resume, so pause
    // comes before the pin.
    for (const Case& c : {Case{true, "a", "Продолжить"}, Case{false, "a", "Снова выбирать самому"},
                          Case{false, std::nullopt, "Пауза"}}) {
        PaneFixture f(true);
        NetGuardConfig config = threeLinks();
        config.paused = c.paused;
        config.pinned = c.pinned;
        // Pause and pin are set in the status as well as in the config, because show() carries
        // over only `enabled`.
        NetGuardStatus status = threeStatuses();
        status.paused = c.paused;
        status.pinned = c.pinned;
        f.show(config, status);
        InternetPane pane(f.guardian, *f.rig.fans);
        ASSERT_TRUE(pane.findChild<QPushButton*>("control"));
        EXPECT_EQ(pane.findChild<QPushButton*>("control")->text(), c.control);
    }
    // Without a ready helper the line says so instead.
    PaneFixture g(false);
    g.show(threeLinks(), threeStatuses());
    InternetPane pane(g.guardian, *g.rig.fans);
    // The config and status are the same ones that give a pause button with a ready helper, so its
    // absence comes from the helper alone.
    EXPECT_FALSE(pane.findChild<QPushButton*>("control"));
}

TEST(InternetPane, TheHistoryListsTheNewestTwentyOldestFirst) {
    PaneFixture f(true);
    std::vector<NetGuardHistoryEntry> history;
    // Minutes 0 to 199, oldest first. The newest twenty are 180 to 199, which the first and last
    // line must show.
    for (int i = 0; i < 200; ++i) history.push_back(switchAt(i));
    f.show(threeLinks(), threeStatuses(), history);
    InternetPane pane(f.guardian, *f.rig.fans);
    pane.setShowHistory(true);
    // The lines are counted only after queued work has run, so a rebuild that setShowHistory
    // leaves for later is included.
    pumpQueued();
    const QList<QWidget*> lines = pane.findChildren<QWidget*>("historyLine");
    // Must hold before front() and back() are used on the list.
    ASSERT_EQ(lines.size(), 20);
    // The names are in the last label of a line.
    EXPECT_TRUE(lines.front()->findChildren<QLabel*>().back()->text().contains("ISP two 180"));
    EXPECT_TRUE(lines.back()->findChildren<QLabel*>().back()->text().contains("ISP two 199"));
}

TEST(InternetPane, TheChecksTitleAndNote) {
    NetGuardConfig c;
    // Fractions are cut and not rounded: 29.9 shows as 29. Not a number, an endless value and one
    // far too large for a whole number all show as 5, so none of them reaches a conversion to an
    // integer that could not hold it.
    const std::vector<std::pair<double, std::string>> intervals = {
        {5, "5"}, {29.9, "29"}, {std::nan(""), "5"}, {1e300, "5"}, {-INFINITY, "5"}};
    for (const auto& [interval, shown] : intervals) {
        c.interval = interval;
        EXPECT_EQ(NetGuardTexts::checksTitle(c), "Проверки: каждые " + shown + " с, уход после 3 неудач");
    }
    EXPECT_EQ(NetGuardTexts::checksNote(""),
              "Проверка — соединение с 1.1.1.1, 8.8.8.8, 9.9.9.9 или 208.67.222.222 через это подключение.");
    // A host adds a second half to the sentence, with the page that is fetched to notice a guest
    // network's sign-in.
    EXPECT_EQ(NetGuardTexts::checksNote("captive.apple.com"),
              "Проверка — соединение с 1.1.1.1, 8.8.8.8, 9.9.9.9 или 208.67.222.222 через это подключение и страница "
              "captive.apple.com, чтобы заметить вход в гостевой сети.");
}

TEST(InternetPane, Renders) {
    struct Case {
        QString name;
        bool enabled;
        bool helperReady;
    };
    // Covers the guard off with a ready helper, on without one, and on with one. The pictures
    // differ only in these two flags.
    for (const Case& c : {Case{"internet-pane-off", false, true}, Case{"internet-pane-helper", true, false},
                          Case{"internet-pane-ready", true, true}}) {
        PaneFixture f(c.helperReady);
        NetGuardConfig config = threeLinks();
        config.enabled = c.enabled;
        config.monthlyWarningMB = 1000;
        std::vector<NetGuardHistoryEntry> history = {switchAt(1), switchAt(2)};
        f.show(config, threeStatuses(), history);
        // The callback makes the pane inside the frame it is given and returns it. It captures the
        // fixture by reference, which lives until the end of this pass of the loop.
        renderView(c.name, 460, [&](QWidget& frame) {
            auto* pane = new InternetPane(f.guardian, *f.rig.fans, {}, &frame);
            pane->setShowHistory(true);
            pane->setShowChecks(true);
            pane->setShowOthers(true);
            // Opens the folded parts first and then redraws at once, so the picture does not
            // depend on an update still waiting in the queue.
            pane->redraw();
            return pane;
        });
    }
}

}  // namespace
}  // namespace internetPaneTest
