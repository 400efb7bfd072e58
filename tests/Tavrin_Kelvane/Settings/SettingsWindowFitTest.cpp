// The settings window on its screen: whichever tab is chosen and in whatever order, the
// window stays inside the screen's free area, and a pane shows a scroll bar only when it
// has more to show than the window may hold. The same test runs on the offscreen platform's
// small screen and, in entries of their own, on 1366 × 768 and 1920 × 1200 ones.

#include "EventLoop.hpp"
#include "LabelFit.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"

#include "Tavrin_Kelvane/Settings/SettingsFit.hpp"
#include "Tavrin_Kelvane/Settings/SettingsTabs.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalServices.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSettingsView.hpp"
#include "Tavrin_Kelvane/Terminals/Terminals.hpp"
#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace settingsWindowFitTest {
namespace {

TEST(KeepOnScreen, AFrameMovesBackInsideItsRoomOnlyAsFarAsItMust) {
    const QRect room(0, 0, 1920, 1200);
    const struct {
        QRect frame;
        QPoint placed;
    } cases[] = {
        {{600, 350, 700, 500}, {600, 350}},   // inside: stays
        {{600, 350, 700, 893}, {600, 307}},   // runs 43 below the bottom: up by that much
        {{1500, 100, 700, 400}, {1220, 100}}, // past the right edge
        {{-40, -10, 700, 400}, {0, 0}},       // above and left of the room
        {{600, 350, 700, 1300}, {600, 0}},    // taller than the room: its top at the room's
    };
    for (const auto& c : cases) {
        const QRect placed = insideRoom(c.frame, room);
        EXPECT_EQ(placed.topLeft(), c.placed) << c.frame.x() << "," << c.frame.y() << " " << c.frame.height();
        EXPECT_EQ(placed.size(), c.frame.size());
    }
    // A room that does not start at the origin (a second screen, a panel at the top).
    EXPECT_EQ(insideRoom(QRect(2000, 20, 700, 600), QRect(1920, 32, 1280, 1000)).topLeft(), QPoint(2000, 32));
}

// A shared monitor for the window; the window closed and the monitor quit at the end.
struct WithMonitor {
    WithMonitor() : monitor(quietMonitor()) {}
    ~WithMonitor() {
        if (QWidget* w = SettingsWindow::window()) w->close();
        pumpUntil([] { return !SettingsWindow::window(); });
        monitor.willTerminate();
    }
    Monitor monitor;
};

TEST(SettingsWindowFit, EveryTabStaysOnItsScreenAndScrollsOnlyWhatDoesNotFit) {
    WithMonitor scene;
    SettingsWindow::show("general");
    QWidget* window = SettingsWindow::window();
    SettingsTabs* tabs = SettingsWindow::tabs();
    ASSERT_TRUE(window && tabs);
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    // The entry that asks for a screen of a given size gets it, or the test proves nothing.
    if (const QString wanted = qEnvironmentVariable("TAVRIN_TESTS_SCREEN"); !wanted.isEmpty()) {
        EXPECT_EQ(QStringLiteral("%1x%2").arg(screen->geometry().width()).arg(screen->geometry().height()), wanted);
    }
    const QRect room = screen->availableGeometry();
    const int usable = room.height() - SettingsFit::screenMargin;
    // Every tab from the first, then back to the first and straight to the tallest: a window
    // opened centred on a short pane must not grow off the screen's bottom.
    std::vector<SettingsPane> order = tabs->panes();
    order.push_back(SettingsPane::general);
    order.push_back(SettingsPane::ai);
    for (const SettingsPane pane : order) {
        SCOPED_TRACE(std::string(SettingsPanes::rawValue(pane)));
        tabs->tabButton(pane)->click();
        ASSERT_TRUE(pumpQueued());
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << room.width() << "x" << room.height();
        const QScrollArea* area = tabs->scrollArea(pane);
        const QScrollBar* bar = area->verticalScrollBar();
        const int natural = tabs->naturalSize(pane).height();
        if (natural <= usable) {
            EXPECT_EQ(bar->maximum(), 0) << "natural " << natural << ", shown " << area->viewport()->height();
            EXPECT_FALSE(bar->isVisible());
        } else {
            EXPECT_GT(bar->maximum(), 0);
            EXPECT_LE(area->viewport()->height(), usable);
        }
    }
}

// At every text size the desktop offers up to one and a half, each tab's title reads
// whole: no tab narrower than its symbol and title need and none cut by the window (the
// tab row may scroll what the screen cannot hold), and the window stays inside the screen.
// build/tests/renders/settings-tabs-x<scale>[-<screen>]-<light|dark>.png show the window at
// each.
TEST(SettingsWindowFit, EveryTabsTitleReadsWholeAtTextScalesUpToOneAndAHalf) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    const QString folder = rendersFolder();
    const QString screenName = screenSuffix();
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        {
            const TextScaled text(scale);
            // The application's terminal windows, whose tab the window then shows too.
            TerminalServices terminals(std::nullopt);
            WithMonitor scene;
            SettingsWindow::show("general");
            QWidget* window = SettingsWindow::window();
            SettingsTabs* tabs = SettingsWindow::tabs();
            ASSERT_TRUE(window && tabs);
            ASSERT_TRUE(pumpQueued());
            const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
            ASSERT_TRUE(screen);
            const QRect room = screen->availableGeometry();
            const QRect frame = window->frameGeometry();
            EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                              << frame.height() << " on " << room.width() << "x" << room.height();
            // Each tab as wide as its title needs, and the row as high as its tabs, under the
            // scroll bar the row may show.
            const auto tabsWhole = [&] {
                for (const SettingsPane pane : tabs->panes()) {
                    const QAbstractButton* tab = tabs->tabButton(pane);
                    ASSERT_TRUE(tab);
                    EXPECT_GE(tab->width(), tab->sizeHint().width()) << labelFit::describe(*tab);
                    if (const QWidget* around = labelFit::cutBy(*tab))
                        ADD_FAILURE() << labelFit::describe(*tab) << " cut by " << labelFit::describe(*around);
                    const QWidget* row = tab->parentWidget();
                    EXPECT_GE(row->height(), row->sizeHint().height()) << labelFit::describe(*tab);
                    EXPECT_GE(row->parentWidget()->height(), row->height()) << labelFit::describe(*tab);
                }
            };
            tabsWhole();
            // The owner makes the window as narrow as it goes: the row scrolls, nothing is cut.
            const QSize opened = window->size();
            window->resize(window->minimumWidth(), opened.height());
            ASSERT_TRUE(pumpQueued());
            tabsWhole();
            window->resize(opened);
            ASSERT_TRUE(pumpQueued());
            const QString scaleName = QString::number(scale);
            for (const bool dark : {false, true}) {
                window->setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
                const QString file =
                    folder + "/settings-tabs-x" + scaleName + screenName + (dark ? "-dark.png" : "-light.png");
                EXPECT_TRUE(TavrinDesignTest::savePicture(*window, file)) << file.toStdString();
            }
        }
    }
}

// At every text size up to one and a half, every pane reads whole: no line shorter than
// its text needs, nothing inside a pane scrolling sideways, and the pane as wide as the
// window gives it (no blank strip beside it). At the default size the panes keep their
// widths, 680 and the terminal page 760. build/tests/renders/settings-<pane>-x<scale>
// [-<screen>]-<light|dark>.png show the modules and terminal panes at each.
TEST(SettingsWindowFit, EveryPaneReadsWholeAtTextScalesUpToOneAndAHalf) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    const QString folder = rendersFolder();
    const QString screenName = screenSuffix();
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        const TextScaled text(scale);
        TerminalServices terminals(std::nullopt);
        WithMonitor scene;
        SettingsWindow::show("general");
        QWidget* window = SettingsWindow::window();
        SettingsTabs* tabs = SettingsWindow::tabs();
        ASSERT_TRUE(window && tabs);
        for (const SettingsPane pane : tabs->panes()) {
            const std::string name(SettingsPanes::rawValue(pane));
            SCOPED_TRACE(name);
            tabs->tabButton(pane)->click();
            ASSERT_TRUE(pumpQueued());
            const QScrollArea* area = tabs->scrollArea(pane);
            QWidget* content = tabs->content(pane);
            const auto whole = [&] {
                EXPECT_EQ(cutTexts(*content), QStringList());
                for (const QAbstractScrollArea* inner : content->findChildren<QAbstractScrollArea*>()) {
                    if (!inner->isVisibleTo(content)) continue;
                    EXPECT_EQ(inner->horizontalScrollBar()->maximum(), 0)
                        << labelFit::describe(*inner) << " scrolls sideways";
                }
            };
            whole();
            // The terminal page's other side: a profile's settings.
            TerminalSettingsView* page = nullptr;
            for (QWidget* child : content->findChildren<QWidget*>())
                if (!page) page = dynamic_cast<TerminalSettingsView*>(child);
            if (page) {
                page->select(terminals.terminals().profiles().defaultID());
                ASSERT_TRUE(page->editor());
                ASSERT_TRUE(pumpQueued());
                whole();
                page->select(TerminalSettingsView::general);
                ASSERT_TRUE(pumpQueued());
            }
            // The room kept for the pane's scroll bar aside.
            EXPECT_GE(content->width() + area->verticalScrollBar()->sizeHint().width(), area->viewport()->width())
                << "a blank strip beside the pane";
            if (scale == 1.0) {
                EXPECT_EQ(content->width(), pane == SettingsPane::terminal ? 760 : 680);
            }
            // The owner widens the window, then makes it as narrow as it goes: the pane
            // follows, never narrower than it needs.
            const QSize opened = window->size();
            window->resize(opened.width() + 100, opened.height());
            ASSERT_TRUE(pumpQueued());
            EXPECT_GE(content->width() + area->verticalScrollBar()->sizeHint().width(), area->viewport()->width());
            window->resize(window->minimumWidth(), opened.height());
            ASSERT_TRUE(pumpQueued());
            whole();
            window->resize(opened);
            ASSERT_TRUE(pumpQueued());
            if (pane != SettingsPane::companions && pane != SettingsPane::terminal) continue;
            const QString file = folder + "/settings-" + QString::fromStdString(name) + "-x" + QString::number(scale) +
                                 screenName;
            for (const bool dark : {false, true}) {
                window->setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
                const QString picture = file + (dark ? "-dark.png" : "-light.png");
                EXPECT_TRUE(TavrinDesignTest::savePicture(*window, picture)) << picture.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace settingsWindowFitTest
