// The settings window's terminal page: the profile list and its bar, the general
// switches writing their keys and restyling open windows, and the page in the window.

#include "HostFixture.hpp"
#include "SchemeWindows.hpp"

#include "EventLoop.hpp"
#include "TermCore/Host/ShellIntegration.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/Settings/SettingsTabs.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSchemeWindow.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Tavrin_Kelvane/MirroredLayout.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalPaneBox.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSettingsView.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QToolButton>

#include <gtest/gtest.h>

namespace TerminalSettingsViewTest {
namespace {

// The order of the fields matters: the view holds a reference to w.terminals and a callback that
// writes to browsed, so it is declared last and destroyed first.
struct Page {
    SchemeWindows w;
    std::vector<std::pair<std::string, TerminalProfiles::Slot>> browsed;
    std::unique_ptr<TerminalSettingsView> view;

    // Without a start row the page opens on the default profile. The callback only records the
    // request, so a click on a scheme row opens no browser here; it captures this, so a Page must
    // not be moved.
    explicit Page(std::optional<std::string> start = std::nullopt, bool withHost = false) : w(withHost) {
        view = std::make_unique<TerminalSettingsView>(
            TerminalSettingsView::Links{*w.terminals, nullptr,
                                        [this](const std::string& id, TerminalProfiles::Slot slot) { browsed.emplace_back(id, slot); }},
            start);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const TerminalProfile& p : w.profiles->profiles()) out.push_back(p.name);
        return out;
    }
    // Finds the row by the profile id kept in its user role and returns its accessible text. An id
    // without a row gives an empty string, which contains nothing, so a negative check on a
    // misspelt id would pass unnoticed.
    QString rowOf(const std::string& id) const {
        for (int i = 0; i < view->list()->count(); ++i)
            if (view->list()->item(i)->data(Qt::UserRole).toString().toStdString() == id) return view->list()->item(i)->data(Qt::AccessibleTextRole).toString();
        return {};
    }
};

TEST(TerminalSettingsPage, StartsOnItsRowOrTheDefaultProfileAndShowsWhatIsSelected) {
    Page general(TerminalSettingsView::general);
    EXPECT_EQ(general.view->selection(), "general");
    EXPECT_EQ(general.view->editor(), nullptr);
    // Buttons 1 to 3 copy, delete and make default, so they need a selected profile. Button 0 adds
    // one and works from the general row too.
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(general.view->barButton(i)->isEnabled()) << i;
    EXPECT_TRUE(general.view->barButton(0)->isEnabled());

    Page first;
    EXPECT_EQ(first.view->selection(), "a");
    ASSERT_NE(first.view->editor(), nullptr);
    EXPECT_EQ(first.view->editor()->profile().id, "a");
    EXPECT_TRUE(first.rowOf("a").contains(QStringLiteral("основной")));
    EXPECT_FALSE(first.rowOf("b").contains(QStringLiteral("основной")));
    // The filled star marks the default profile. The button is disabled there because the profile
    // already is the default; on any other profile the star is hollow and can be pressed.
    EXPECT_EQ(first.view->barButton(3)->property("symbol").toString(), QStringLiteral("star.fill"));
    EXPECT_FALSE(first.view->barButton(3)->isEnabled());
    ProfileEditor* editor = first.view->editor();
    first.view->select("a");  // staying on a profile keeps its editor
    EXPECT_EQ(first.view->editor(), editor);
    first.view->select("b");
    EXPECT_EQ(first.view->barButton(3)->property("symbol").toString(), QStringLiteral("star"));
    EXPECT_TRUE(first.view->barButton(3)->isEnabled());

    // An id that no profile has does not fall back to the default profile: there is no editor, and
    // the stack shows the prompt.
    Page unknown(std::string("gone"));
    EXPECT_EQ(unknown.view->editor(), nullptr);
    EXPECT_EQ(unknown.view->findChild<QStackedLayout*>()->currentWidget(), unknown.view->prompt());
}

TEST(TerminalSettingsPage, AddsCopiesDeletesAndMakesTheDefault) {
    Page p(TerminalSettingsView::general);
    p.view->barButton(0)->click();
    ASSERT_EQ(p.names(), (std::vector<std::string>{"Обычный", "Светлый", "Новый профиль"}));
    // Taken by value, since the clicks further down change the list and a reference into it could
    // dangle.
    const TerminalProfile added = p.w.profiles->profiles().back();
    // 36 characters is the length of a UUID in text form, 32 digits and four hyphens.
    EXPECT_EQ(added.id.size(), 36u);
    EXPECT_EQ(added.scheme, "Kelvane Dark");
    EXPECT_EQ(added.fontSize, 13);
    EXPECT_EQ(added.scrollbackLines, 10000);
    EXPECT_EQ(added.directory, "home");
    EXPECT_EQ(p.view->selection(), added.id);
    ASSERT_NE(p.view->editor(), nullptr);

    p.view->select("a");
    // The copy goes to the end of the list and becomes the selection, so the second click copies
    // the copy. With three profiles before, the copies land at positions 3 and 4.
    p.view->barButton(1)->click();
    p.view->barButton(1)->click();  // a copy of the copy
    EXPECT_EQ(p.names().back(), "Обычный (копия) (копия)");
    EXPECT_EQ(p.names()[3], "Обычный (копия)");
    EXPECT_NE(p.w.profiles->profiles()[3].id, "a");

    // Deleting the default makes the first remaining one the default and selects it.
    p.view->select("a");
    // "a" was the default, so the role has to pass on; "b" now comes first in the list and takes
    // it.
    p.view->barButton(2)->click();
    EXPECT_EQ(p.w.profiles->defaultID(), "b");
    EXPECT_EQ(p.view->selection(), "b");
    EXPECT_TRUE(p.rowOf("b").contains(QStringLiteral("основной")));
    p.view->select(p.w.profiles->profiles().back().id);
    p.view->barButton(3)->click();
    EXPECT_EQ(p.w.profiles->defaultID(), p.w.profiles->profiles().back().id);
    EXPECT_FALSE(p.view->barButton(3)->isEnabled());

    // The last profile stays.
    while (p.w.profiles->profiles().size() > 1) {
        // Four profiles are left here, so this runs three times. The loop ends only because each
        // call removes one, as long as more than one remains.
        p.view->select(p.w.profiles->profiles().front().id);
        p.view->deleteSelected();
    }
    EXPECT_FALSE(p.view->barButton(2)->isEnabled());
    // Called directly, past the disabled button, to show that the method itself refuses to remove
    // the last profile.
    p.view->deleteSelected();
    EXPECT_EQ(p.w.profiles->profiles().size(), 1u);
    // All of it was written.
    EXPECT_EQ(TerminalProfiles(p.w.defaults(), [] { return true; }).profiles(), p.w.profiles->profiles());
}

TEST(TerminalSettingsPage, TheSchemeTheBrowserWritesReachesTheOpenEditor) {
    Page p;
    // The change goes through the profile store, not the page, so the editor that is already open
    // must hear of it from there.
    p.w.profiles->setScheme("Dracula", std::string("a"), TerminalProfiles::Slot::always);
    EXPECT_EQ(p.view->editor()->profile().scheme, "Dracula");
    p.view->editor()->schemeButton()->click();
    EXPECT_EQ(p.browsed.size(), 1u);
}

TEST(TerminalSettingsPage, SwitchesWriteTheirKeysAndTheIntegrationItsMarker) {
    Page p(TerminalSettingsView::general);
    TerminalSettingsView& v = *p.view;
    EXPECT_TRUE(v.framesSwitch()->isChecked());
    EXPECT_TRUE(v.dimSwitch()->isChecked());
    EXPECT_EQ(v.hotkeyPicker()->currentData().toString(), QStringLiteral("none"));
    // The click goes to the check box inside the row, as a user's would. Setting the state from
    // code would not raise clicked.
    v.framesSwitch()->box()->click();
    v.dimSwitch()->box()->click();
    EXPECT_EQ(p.w.defaults().flag("terminalFrames"), false);
    EXPECT_EQ(p.w.defaults().flag("terminalDimInactive"), false);

    // Looks the entry up by its stored key, not by its label, so translation cannot break it.
    // findData gives -1 for a missing key, which must not reach setCurrentIndex.
    const int at = v.hotkeyPicker()->findData(QStringLiteral("ctrlGrave"));
    ASSERT_GE(at, 0);
    v.hotkeyPicker()->setCurrentIndex(at);
    // Qt emits activated only when the user picks an entry, not for setCurrentIndex, so the test
    // emits it by hand.
    Q_EMIT v.hotkeyPicker()->activated(at);
    EXPECT_EQ(p.w.defaults().text("terminalHotkey"), "ctrlGrave");

    const std::filesystem::path folder = p.w.folder / "shell-integration";
    EXPECT_TRUE(v.integrationSwitch()->isChecked());
    // The integration is on as long as its folder has no file named "disabled". Switching off
    // creates that marker, and after switching on again isEnabled must report true.
    v.integrationSwitch()->box()->click();
    EXPECT_TRUE(std::filesystem::exists(folder / "disabled"));
    EXPECT_FALSE(ShellIntegration::isEnabled(folder));
    v.integrationSwitch()->box()->click();
    EXPECT_TRUE(ShellIntegration::isEnabled(folder));

    // Secure input goes through the client's setter; off X11 the switch cannot be used.
    std::vector<bool> secure;
    p.w.terminals->setSecureInput = [&](bool on) { secure.push_back(on); };
    // Whether the switch can be used depends on the session the tests run in, so one of the two
    // branches is checked: the setter gets exactly one true, or a label beside the switch gives
    // the reason.
    if (v.secureSwitch()->isEnabled()) {
        v.secureSwitch()->box()->click();
        EXPECT_EQ(secure, std::vector<bool>{true});
    } else {
        QStringList lines;
        for (QLabel* l : v.secureSwitch()->parentWidget()->findChildren<QLabel*>()) lines << l->text();
        EXPECT_TRUE(lines.contains(QStringLiteral("Нужен сеанс X11"))) << lines.join('|').toStdString();
    }
    // A page built later starts from what was stored.
    TerminalSettingsView again({*p.w.terminals, nullptr, {}}, TerminalSettingsView::general);
    // The new page shares no widgets with the first, so these states can only come from the stored
    // keys and the marker.
    EXPECT_FALSE(again.framesSwitch()->isChecked());
    EXPECT_TRUE(again.integrationSwitch()->isChecked());
    EXPECT_EQ(again.hotkeyPicker()->currentData().toString(), QStringLiteral("ctrlGrave"));
}

// The frames switch restyles windows the client has open.
class TerminalSettingsWithWindows : public HostFixture::WithHost {};

TEST_F(TerminalSettingsWithWindows, TurningFramesOffRestylesOpenWindowsAtOnce) {
    Page p(TerminalSettingsView::general, true);
    TerminalWindowController* c = p.w.terminals->openWindow(false);
    ASSERT_NE(c, nullptr);
    // Set before present(), so the window is laid out and counts as shown without appearing on the
    // screen.
    c->window()->setAttribute(Qt::WA_DontShowOnScreen);
    c->present();
    TerminalPane* second = c->splitPane(*c->paneViews().front(), true);
    ASSERT_NE(second, nullptr);
    c->refreshPanes(true);
    // Reads the parent anew on each call, so the answer stays right even if restyling puts the
    // pane into another box.
    auto header = [&] { return qobject_cast<TerminalPaneBox*>(second->widget()->parentWidget())->showsHeader(); };
    EXPECT_TRUE(header());
    p.view->framesSwitch()->box()->click();
    // Nothing refreshes the panes or runs the event loop between the click and this check, so the
    // restyling has to happen within the click.
    EXPECT_FALSE(header());
    p.view->framesSwitch()->box()->click();
    EXPECT_TRUE(header());
    for (TerminalPane* pane : c->paneViews()) p.w.terminals->close(*pane, true);
    // Runs the events that closing the panes queued while the page and its client still exist.
    QCoreApplication::processEvents();
}

TEST(TerminalSettingsPage, TheSettingsWindowShowsItBesideTheTerminalWindowsOnly) {
    Monitor monitor(quietMonitor());
    {
        SettingsWindow::show("terminal");  // no terminal windows: the general pane
        ASSERT_TRUE(SettingsWindow::tabs());
        EXPECT_EQ(SettingsWindow::tabs()->selected(), SettingsPane::general);
        EXPECT_FALSE(SettingsWindow::tabs()->tabButton(SettingsPane::terminal));
        SettingsWindow::window()->close();
        // The window goes away through the event loop, not within close(). Without waiting, the
        // next show() could meet the old window, whose tabs were built without the terminal pane.
        ASSERT_TRUE(pumpUntil([] { return !SettingsWindow::window(); }));
    }
    {
        // While this object exists the settings window offers the terminal pane. It must outlive
        // that window, whose page refers to it, so the block ends only after the window is gone.
        TerminalServices services(std::nullopt);
        SettingsWindow::show("terminal");
        SettingsTabs* tabs = SettingsWindow::tabs();
        ASSERT_TRUE(tabs);
        EXPECT_EQ(tabs->selected(), SettingsPane::terminal);
        EXPECT_EQ(SettingsWindow::window()->windowTitle(), QStringLiteral("Терминал"));
        auto* page = tabs->content(SettingsPane::terminal)->findChild<TerminalSettingsView*>();
        ASSERT_TRUE(page);
        // Opened from the settings window, the page begins on the general row, unlike a page built
        // without a start row.
        EXPECT_EQ(page->selection(), "general");
        EXPECT_GE(SettingsWindow::window()->width(), 760);
        // Lets pending layout and paint events run first, so the picture shows the finished
        // window.
        QCoreApplication::processEvents();
        EXPECT_TRUE(TavrinDesignTest::savePicture(*SettingsWindow::window(), rendersFolder() + "/settings-window-terminal-light.png"));
        // The profile editor's scheme rows open the browser for that profile.
        page->select(services.profiles().defaultID());
        page->editor()->schemeButton()->click();
        // Checked before use because the next lines go through the model. It must carry the
        // profile's id, and no terminal window, as the request came from the settings.
        ASSERT_TRUE(services.schemeWindow().model());
        EXPECT_EQ(services.schemeWindow().model()->profileID(), services.profiles().defaultID());
        EXPECT_FALSE(services.schemeWindow().model()->hasWindow());
        services.schemeWindow().close();
        SettingsWindow::window()->close();
        ASSERT_TRUE(pumpUntil([] { return !SettingsWindow::window(); }));
    }
    monitor.willTerminate();
}

// Each licence link shows its text in a popup inside the screen's free area: under the
// link where there is room, above it when the link lies near the bottom (as on a
// 1366 × 768 screen).
TEST(TerminalSettingsPage, TheLicenceLinksShowTheEngineAndTheCollectionTextsInsideTheScreen) {
    Page p(TerminalSettingsView::general);
    p.view->setAttribute(Qt::WA_DontShowOnScreen);
    p.view->show();
    TerminalSchemeWindow browser(*p.w.terminals);
    browser.setAttribute(Qt::WA_DontShowOnScreen);
    browser.open(std::string("a"), std::nullopt);
    // Pairs each link with the text its popup must show. The collection's text is converted with
    // an explicit length, so it need not end in a zero byte.
    const struct {
        QAbstractButton* button;
        QString text;
    } links[] = {{static_cast<QAbstractButton*>(p.view->licenseButton()), QString::fromUtf8(TerminalEngineLicense::text)},
                 {browser.licenseButton(), QString::fromUtf8(SchemeLibrary::licenseText().data(),
                                                             static_cast<qsizetype>(SchemeLibrary::licenseText().size()))}};
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& l : links) {
        for (const bool nearTheBottom : {false, true}) {
            SCOPED_TRACE(testing::Message() << l.button->text().toStdString() << (nearTheBottom ? " near the bottom" : " near the top"));
            // The window moved so the link lies 30 px inside the room's top or bottom edge.
            QWidget* window = l.button->window();
            // The link's offset inside its window. Moving the window to wantedTop - linkTop puts
            // the link itself at wantedTop: with an offset of 400 and a wanted top of 30 the
            // window goes to -370, partly off the screen, which is fine here.
            const int linkTop = l.button->mapTo(window, QPoint(0, 0)).y();
            // For a room whose bottom() is 767 and a link 20 px high this gives 717, far too
            // little space below for a popup 360 px high.
            const int wantedTop = nearTheBottom ? room.bottom() - 30 - l.button->height() : room.top() + 30;
            window->move(room.left() + 20, wantedTop - linkTop);
            ASSERT_TRUE(pumpQueued());
            const QRect at(l.button->mapToGlobal(QPoint(0, 0)), l.button->size());
            // Confirms that the move took effect. Otherwise the checks on the popup's side would
            // say nothing about the edge being tested.
            ASSERT_EQ(at.top(), wantedTop);
            l.button->click();
            // The popup belongs to the button, so its text is found among the button's children,
            // and window() leads from the text to the popup itself.
            auto* text = l.button->findChild<QPlainTextEdit*>();
            ASSERT_TRUE(text);
            EXPECT_EQ(text->toPlainText(), l.text);
            EXPECT_TRUE(text->isReadOnly());
            QWidget* popup = text->window();
            EXPECT_EQ(popup->size(), QSize(520, 360));
            EXPECT_EQ(popup->layoutDirection(), Qt::LeftToRight);
            const QRect frame = popup->frameGeometry();
            EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            // QRect::bottom() is the last row inside the rectangle, so these comparisons let popup
            // and link share one row of pixels but no more.
            if (nearTheBottom) EXPECT_LE(frame.bottom(), at.top()) << "over the link";
            else EXPECT_GE(frame.top(), at.bottom()) << "over the link";
            popup->close();
            // Closing only hides a widget by default. If it stayed a child of the button,
            // findChild in the next round could return this old popup instead of the new one.
            delete popup;
        }
    }
    browser.close();
}

TEST(TerminalSettingsPage, IsMirroredWholeInRightToLeft) {
    SchemeWindows w(false);
    for (const char* row : {"general", "a"}) {
        // The helper gets a function rather than a finished page, so it decides when a page is
        // built and in which frame. The frame becomes the parent; w is declared outside the loop
        // and outlives the pages.
        expectMirrored(760, [&w, row](QWidget& frame) {
            return new TerminalSettingsView(TerminalSettingsView::Links{*w.terminals, nullptr, {}}, std::string{row}, &frame);
        });
    }
}

TEST(TerminalSettingsPage, Renders) {
    for (const bool dark : {false, true}) {
        // The palette belongs to the whole application and is set before the page is built, so the
        // page starts out in the colours it is pictured in.
        QApplication::setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        for (const char* row : {"general", "a"}) {
            Page p(std::string{row});
            p.view->setAttribute(Qt::WA_DontShowOnScreen);
            p.view->resize(760, 560);
            p.view->show();
            QCoreApplication::processEvents();
            // Each row has its own name and the appearance is added to it, so the four pictures do
            // not overwrite each other.
            const QString name = std::string(row) == "general" ? QStringLiteral("terminal-settings") : QStringLiteral("terminal-settings-profile");
            EXPECT_TRUE(TavrinDesignTest::savePicture(*p.view, rendersFolder() + "/" + name + "-" + (dark ? "dark" : "light") + ".png"));
        }
    }
    // Puts the light palette back, since later tests in the same process would otherwise run in
    // the dark one.
    QApplication::setPalette(TavrinDesignTest::lightPalette());
}

}  // namespace
}  // namespace TerminalSettingsViewTest
