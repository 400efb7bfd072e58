// The first-run tour: its steps and buttons, what finishing or skipping stores, the guard's
// switch, when the main window shows it, and its renders.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/LanguageRender.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Tour/FirstRunTour.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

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
