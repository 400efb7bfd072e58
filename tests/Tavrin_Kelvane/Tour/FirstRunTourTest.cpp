// The first-run tour: its steps and buttons, what finishing or skipping stores, the guard's
// switch, when the main window shows it, and its renders.

#include "EventLoop.hpp"
#include "LabelFit.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "TavrinDesign/Renders.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Tour/FirstRunTour.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace firstRunTourTest {
namespace {

UserDefaults defaults() {
    std::optional<UserDefaults> d = UserDefaults::open(QueueGuardSettings::suite);
    if (!d) throw std::runtime_error("no settings document");
    return std::move(*d);
}

struct Scene {
    Scene() : monitor(quietMonitor()), tour(monitor, [this] { ++closed; }) {
        tour.setAttribute(Qt::WA_DontShowOnScreen);
        tour.show();
    }
    ~Scene() { monitor.willTerminate(); }
    Monitor monitor;
    int closed = 0;
    FirstRunTour tour;
};

TEST(FirstRunTour, StepsForwardAndBackAndReturnFinishesOnTheLast) {
    Scene scene;
    FirstRunTour& tour = scene.tour;
    const struct {
        const char* counter;
        const char* title;
        bool back;
        const char* next;
    } steps[] = {{"1 из 3", "Меню — с первого взгляда", false, "Дальше"},
                 {"2 из 3", "ИИ под присмотром", true, "Дальше"},
                 {"3 из 3", "Всё под рукой", true, "Готово"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tour.counter()->text(), QString::fromUtf8(steps[i].counter));
        EXPECT_EQ(tour.title()->text(), QString::fromUtf8(steps[i].title));
        EXPECT_EQ(tour.backButton()->isVisibleTo(&tour), steps[i].back) << i;
        EXPECT_EQ(tour.nextButton()->text(), QString::fromUtf8(steps[i].next));
        EXPECT_EQ(tour.guardBox()->isVisibleTo(&tour), i == 1);
        EXPECT_EQ(tour.loginBox()->isVisibleTo(&tour), i == 2);
        if (i < 2) tour.nextButton()->click();
    }
    tour.backButton()->click();
    EXPECT_EQ(tour.step(), 1);
    tour.nextButton()->click();
    EXPECT_FALSE(defaults().object("firstRunTourDone"));
    QTest::keyClick(tour.nextButton(), Qt::Key_Return);
    EXPECT_EQ(defaults().flag("firstRunTourDone"), true);
    EXPECT_EQ(scene.closed, 1);
}

TEST(FirstRunTour, SkippingStoresItAsFinishingDoes) {
    Scene scene;
    scene.tour.skipButton()->click();
    EXPECT_EQ(defaults().flag("firstRunTourDone"), true);
    EXPECT_EQ(scene.closed, 1);
}

TEST(FirstRunTour, TheGuardIsTickedUntilTheOwnerClearsIt) {
    Scene scene;
    scene.tour.nextButton()->click();
    EXPECT_TRUE(scene.tour.guardBox()->isChecked());
    EXPECT_FALSE(defaults().object("overloadGuard"));
    scene.tour.guardBox()->box()->click();
    EXPECT_EQ(defaults().flag("overloadGuard"), false);
    // No status read yet or no tool to connect with: no connect button.
    EXPECT_FALSE(scene.tour.connectButton()->isVisibleTo(&scene.tour));
}

TEST(FirstRunTour, ANewMainWindowShowsItUntilItIsDone) {
    Monitor monitor(quietMonitor());
    MainWindow::show(monitor);
    MainWindow* window = MainWindow::existing();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->tour());
    EXPECT_EQ(window->tour()->counter()->text(), QStringLiteral("1 из 3"));
    EXPECT_EQ(window->tour()->window(), window);  // over the content, not a window of its own
    window->tour()->skipButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !window->tour(); }));
    delete window;
    MainWindow::show(monitor);
    EXPECT_FALSE(MainWindow::existing()->tour());
    // Asked again: from the first step, and finishing keeps it done.
    MainWindow::showTour(monitor);
    ASSERT_TRUE(MainWindow::existing()->tour());
    EXPECT_EQ(MainWindow::existing()->tour()->step(), 0);
    delete MainWindow::existing();
    monitor.willTerminate();
}

// Over the main window the tour has the keys from the start: Return presses its last button
// wherever the focus is inside it, Tab and Shift+Tab go round its own controls only, and
// the window's Ctrl+K waits until the tour is gone.
// A main window opened with the tour never done; closed and its monitor quit on every way out.
struct WindowScene {
    WindowScene() : monitor(quietMonitor()) {}
    ~WindowScene() {
        delete MainWindow::existing();
        monitor.willTerminate();
    }
    MainWindow* open() {
        MainWindow::show(monitor);
        return MainWindow::existing();
    }
    Monitor monitor;
};

TEST(FirstRunTour, OverTheMainWindowItHasTheKeysFromTheStart) {
    WindowScene scene;
    MainWindow* window = scene.open();
    ASSERT_TRUE(window && window->tour());
    QApplication::setActiveWindow(window);
    FirstRunTour* tour = window->tour();
    const auto focusInside = [&] {
        QWidget* focused = window->focusWidget();
        return focused && tour->isAncestorOf(focused);
    };
    EXPECT_EQ(window->focusWidget(), tour->nextButton());
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(tour->counter()->text(), QStringLiteral("2 из 3"));
    // Round the step's controls both ways, never behind the scrim.
    bool metGuard = false;
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(window->focusWidget(), key);
            ASSERT_TRUE(focusInside()) << (window->focusWidget() ? labelFit::describe(*window->focusWidget()) : "none");
            metGuard = metGuard || window->focusWidget() == tour->guardBox()->box();
        }
    }
    EXPECT_TRUE(metGuard);
    // Return on the guard's box goes on, as on the button.
    tour->guardBox()->box()->setFocus();
    QTest::keyClick(tour->guardBox()->box(), Qt::Key_Return);
    EXPECT_EQ(tour->counter()->text(), QStringLiteral("3 из 3"));
    EXPECT_TRUE(tour->guardBox()->isChecked());
    // Keys go to the focused control, as the desktop sends them.
    QTest::keyClick(window->focusWidget(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(pumpQueued());
    EXPECT_FALSE(window->palette());
    QTest::keyClick(window->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(defaults().flag("firstRunTourDone"), true);
    ASSERT_TRUE(pumpUntil([&] { return !window->tour(); }));
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(pumpUntil([&] { return window->palette() != nullptr; }));
}

// At every text size the desktop offers up to one and a half, each step reads whole over
// the main window: the sheet takes the height of the step it shows.
// build/tests/renders/tour-x<scale>[-<screen>]-<step>.png show the window at each.
TEST(FirstRunTour, EveryStepReadsWholeAtTextScalesUpToOneAndAHalf) {
    const QString folder = rendersFolder();
    const QString screenName = screenSuffix();
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        const TextScaled text(scale);
        WindowScene scene;
        MainWindow* window = scene.open();
        ASSERT_TRUE(window && window->tour());
        window->setAttribute(Qt::WA_DontShowOnScreen);
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step + 1);
            if (step > 0) window->tour()->nextButton()->click();
            for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            ASSERT_TRUE(pumpQueued());
            labelFit::expectWhole(*window->tour(), "the tour");
            const QString file = folder + "/tour-x" + QString::number(scale) + screenName + "-" + QString::number(step + 1) + ".png";
            EXPECT_TRUE(TavrinDesignTest::savePicture(*window, file)) << file.toStdString();
        }
    }
}

TEST(FirstRunTour, RendersEachStep) {
    Monitor monitor(quietMonitor());
    const auto make = [&monitor](int step) {
        return [&monitor, step](QWidget& frame) -> QWidget* {
            auto* tour = new FirstRunTour(monitor, {}, &frame);
            for (int i = 0; i < step; ++i) tour->nextButton()->click();
            return tour;
        };
    };
    {
        TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
        for (int step = 0; step < 3; ++step)
            renderViewIn(QStringLiteral("tour-%1").arg(step + 1), "", Qt::LeftToRight, FirstRunTour::width, make(step));
    }
    TavrinDesignTest::DefaultLocale hebrew(TavrinDesignTest::hebrew());
    for (int step = 0; step < 3; ++step)
        renderViewIn(QStringLiteral("tour-%1").arg(step + 1), "-he", Qt::RightToLeft, FirstRunTour::width, make(step));
    monitor.willTerminate();
}

}  // namespace
}  // namespace firstRunTourTest
