// The popover's app actions on real processes: test apps installed as running AppImages
// are (one quits on SIGTERM, one ignores it), a stand-in agent's task, and processes
// that are no app's. "Закрыть" asks and logs, an ignored quit is noted after six
// seconds, a forced quit waits for the alert's first button, a stale main pid is never
// signalled, and a refused stop only beeps.

#include "SuggestionScene.hpp"
#include "TestApps.hpp"
#include "TestFolder.hpp"
#include "tavvan/FakeAgent.hpp"

#include "Tavrin_Kelvane/Apps/AppActions.hpp"
#include "Tavrin_Kelvane/Apps/AppsPage.hpp"
#include "Tavrin_Kelvane/Apps/HeavyProgramRow.hpp"
#include "Tavrin_Kelvane/Apps/HeavyProgramsBlock.hpp"
#include "Tavrin_Kelvane/Apps/ProcessRows.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Config/Classifier.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace appActionsTest {
namespace {

AppGroup groupOf(const TestApp& app) {
    AppGroup group;
    group.name = app.name();
    group.bundlePath = app.root();
    group.bundleID = app.id();
    group.mainPid = static_cast<std::int32_t>(app.pid());
    group.processCount = 1;
    group.cpuPercent = 20;
    group.memoryBytes = 300ull << 20;
    group.category = ProcessCategory::userApp;
    return group;
}

VantorSnapshot withApps(std::vector<AppGroup> apps) {
    VantorSnapshot s;
    s.apps = std::move(apps);
    return s;
}

// A heavy-programs block of the apps page on the scene's monitor, on (an offscreen) screen.
struct Block {
    explicit Block(SuggestionScene& scene) : view(*scene.monitor, appsPageLayout) {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
    }
    HeavyProgramRow& row(const TestApp& app) {
        HeavyProgramRow* found = view.row(app.root());
        if (!found) throw std::runtime_error("no row for " + app.name());
        return *found;
    }
    HeavyProgramsBlock view;
};

// Answers the force-quit alert once it is up: `answer` gets it while it runs modally.
void whenAlertShows(std::function<void(QMessageBox&)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        answer(*box);
    });
    poll->start(20);
}

// A key pressed and released on the alert, as the keyboard would: to the widget with
// the focus in it (a button), which passes on what it does not take.
void press(QWidget& window, Qt::Key key) {
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

QPushButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* b : box.buttons())
        if (b->text() == title) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

}  // namespace

TEST(AppActions, QuitAsksTheAppAndAnAppThatIgnoresItIsNotedAfterSixSeconds) {
    TestApp writer("Writer");
    TestApp stubborn("Stubborn", TestApp::Kind::ignoresTerm);
    SuggestionScene scene;
    scene.setSample(withApps({groupOf(writer), groupOf(stubborn)}));
    ASSERT_TRUE(scene.pass());
    Block block(scene);

    QToolButton* quit = block.row(writer).quitButton();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->text(), "Закрыть");
    EXPECT_EQ(quit->toolTip(), "Правый клик — закрыть принудительно");
    quit->click();
    EXPECT_EQ(writer.reap(), 128 + SIGTERM);
    std::vector<VantorStore::Action> quits = SuggestionScene::logged("quit_app");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].actor, "owner");
    EXPECT_EQ(quits[0].pid, writer.pid());
    EXPECT_EQ(quits[0].name, "Writer");
    EXPECT_EQ(quits[0].detail, "menu");
    ASSERT_FALSE(scene.monitor->actions().empty());
    EXPECT_EQ(scene.monitor->actions().front().kind, "quit_app");

    block.row(stubborn).quitButton()->click();
    pumpUntil([] { return false; }, 0.5);
    EXPECT_TRUE(stubborn.running());
    EXPECT_TRUE(SuggestionScene::logged("quit_ignored").empty());
    scene.advance(6);
    ASSERT_TRUE(pumpUntil([&] { return scene.monitor->ignoredQuit().has_value(); }));
    EXPECT_EQ(scene.monitor->ignoredQuit()->name, "Stubborn");
    std::vector<VantorStore::Action> ignored = SuggestionScene::logged("quit_ignored");
    ASSERT_EQ(ignored.size(), 1u);
    EXPECT_EQ(ignored[0].pid, stubborn.pid());
    EXPECT_EQ(ignored[0].detail, "menu");
    EXPECT_TRUE(stubborn.running());
}

TEST(AppActions, ForceQuitKillsOnlyAfterTheAlertsFirstButton) {
    TestApp stubborn("Stubborn", TestApp::Kind::ignoresTerm);
    SuggestionScene scene;
    scene.setSample(withApps({groupOf(stubborn)}));
    ASSERT_TRUE(scene.pass());
    Block block(scene);

    const std::vector<std::pair<const char*, std::function<void(QMessageBox&)>>> refusals{
        {"Return", [](QMessageBox& box) {
             press(box, Qt::Key_Return);
             press(box, Qt::Key_Enter);
             // Return pressed nothing: the alert is still up; Escape closes it.
             EXPECT_TRUE(box.isVisible());
             press(box, Qt::Key_Escape);
         }},
        {"Escape", [](QMessageBox& box) { press(box, Qt::Key_Escape); }},
        {"Отмена", [](QMessageBox& box) { buttonTitled(box, "Отмена")->click(); }},
    };
    for (const auto& [how, answer] : refusals) {
        SCOPED_TRACE(how);
        bool asked = false;
        whenAlertShows([&, answer = answer](QMessageBox& box) {
            asked = true;
            EXPECT_EQ(box.text(), "Закрыть «Stubborn» принудительно?");
            EXPECT_EQ(box.informativeText(), "Программа закроется сразу, несохранённые изменения пропадут.");
            answer(box);
        });
        block.row(stubborn).forceQuit();
        EXPECT_TRUE(asked);
        pumpUntil([] { return false; }, 0.3);
        EXPECT_TRUE(stubborn.running());
        EXPECT_TRUE(SuggestionScene::logged("quit_app").empty());
    }

    whenAlertShows([](QMessageBox& box) { buttonTitled(box, "Закрыть принудительно")->click(); });
    block.row(stubborn).forceQuit();
    EXPECT_EQ(stubborn.reap(), 128 + SIGKILL);
    std::vector<VantorStore::Action> quits = SuggestionScene::logged("quit_app");
    ASSERT_EQ(quits.size(), 1u);
    EXPECT_EQ(quits[0].pid, stubborn.pid());
    EXPECT_EQ(quits[0].detail, "force · menu");
}

// The snapshot is seconds old when the owner clicks: its main pid may name this program,
// init, or a process that is no longer the app's. None of them is signalled; the
// owner's quit is logged all the same. A main pid that has gone leads to the app's live
// process by its desktop id.
TEST(AppActions, AStaleMainPidIsNeverSignalled) {
    TestApp writer("Writer");
    pid_t stranger = ::fork();
    if (stranger == 0) {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::uint64_t strangerTicks = [&] {
        for (int i = 0; i < 200; ++i) {
            if (auto ticks = ProcessSignals::startTicks(stranger)) return *ticks;
            ::usleep(1000);
        }
        return std::uint64_t{0};
    }();
    SuggestionScene scene;
    const struct {
        const char* what;
        std::int32_t pid;
    } stale[] = {{"this program", static_cast<std::int32_t>(::getpid())}, {"init", 1}, {"another program", stranger}};
    for (const auto& c : stale) {
        SCOPED_TRACE(c.what);
        AppGroup group = groupOf(writer);
        group.mainPid = c.pid;
        AppActions::of(*scene.monitor).quit(group);
        EXPECT_TRUE(writer.running());
        EXPECT_EQ(SuggestionScene::logged("quit_app").front().pid, c.pid);
    }
    EXPECT_TRUE(ProcessSignals::alive(stranger, strangerTicks));
    EXPECT_EQ(SuggestionScene::logged("quit_app").size(), 3u);
    EXPECT_EQ(SuggestionScene::logged("quit_refused").size(), 3u);
    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);

    // The reaped stranger's pid names no process now: the app is found by its id.
    AppGroup group = groupOf(writer);
    group.mainPid = stranger;
    AppActions::of(*scene.monitor).quit(group);
    EXPECT_EQ(writer.reap(), 128 + SIGTERM);
}

TEST(AppActions, StopEndsAnAgentsTaskAndARefusalOnlyBeeps) {
    tavvantest::FakeAgent agent;
    ASSERT_GT(agent.task(), 0);
    TestApp writer("Writer");
    SuggestionScene scene;
    ProcessSample task;
    task.pid = agent.task();
    task.name = "sleep";
    task.arguments = "/bin/sleep 120";
    task.cpuPercent = 5;
    task.category = ProcessCategory::aiTask;
    ProcessSample notAI = task;
    notAI.pid = writer.pid();
    notAI.name = "writer";
    VantorSnapshot snapshot;
    snapshot.aiTasks = {task, notAI};
    scene.setSample(snapshot);
    ASSERT_TRUE(scene.pass());
    AppsPage page(*scene.monitor);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.show();
    ASSERT_EQ(page.runningAIRows().size(), 2u);
    AppActions& actions = AppActions::of(*scene.monitor);

    const int samples = scene.samplesTaken();
    QToolButton* stop = page.runningAIRows()[0]->stopButton();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->toolTip(), "Остановить");
    stop->click();
    ASSERT_TRUE(pumpUntil([&] { return !actions.stopping(); }));
    EXPECT_TRUE(pumpUntil([&] { return !ProcessSignals::startTicks(agent.task()); })) << "the task still runs";
    std::vector<VantorStore::Action> stops = SuggestionScene::logged("stop_ai_process");
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].actor, "owner");
    EXPECT_EQ(stops[0].pid, agent.task());
    EXPECT_EQ(stops[0].detail, "SIGTERM; остановлено владельцем из меню Tavrin Kelvane");
    EXPECT_EQ(scene.beeps, 0);
    EXPECT_TRUE(pumpUntil([&] { return scene.samplesTaken() > samples; }));  // the lists refresh at once

    page.runningAIRows()[1]->stopButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !actions.stopping(); }));
    EXPECT_EQ(scene.beeps, 1);
    EXPECT_TRUE(writer.running());
    EXPECT_EQ(SuggestionScene::logged("stop_ai_process").size(), 1u);
}

// Quitting the simulator app from the list shuts every simulator down (a stand-in xcrun
// first on PATH says what it was asked); forcing it kills the simulator devices instead.
TEST(AppActions, TheSimulatorAppShutsTheSimulatorsDown) {
    TestFolder bin;
    ASSERT_TRUE(Files::writeAtomically(bin / "xcrun", "#!/bin/sh\necho \"$@\" >> '" + (bin / "asked").string() + "'\n"));
    ASSERT_EQ(::chmod((bin / "xcrun").c_str(), 0755), 0);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.path().string() + ":" + path).c_str(), 1);
    SuggestionScene scene;
    AppGroup simulator;
    simulator.name = "Simulator";
    simulator.bundlePath = Classifier::simulatorApp;
    simulator.category = ProcessCategory::userApp;

    AppActions::of(*scene.monitor).quit(simulator);
    ASSERT_TRUE(pumpUntil([] { return !SuggestionScene::logged("simulators_shutdown").empty(); }));
    EXPECT_EQ(Files::read(bin / "asked"), "simctl shutdown all\n");
    EXPECT_EQ(SuggestionScene::logged("quit_app").front().detail, "menu");
    EXPECT_EQ(SuggestionScene::logged("simulators_shutdown").front().detail, "simctl shutdown all: done");

    whenAlertShows([](QMessageBox& box) { buttonTitled(box, "Закрыть принудительно")->click(); });
    AppActions::of(*scene.monitor).forceQuit(simulator);
    ASSERT_TRUE(pumpUntil([] { return SuggestionScene::logged("simulators_shutdown").size() == 2; }));
    EXPECT_EQ(SuggestionScene::logged("quit_app").front().detail, "force · menu");
    EXPECT_EQ(SuggestionScene::logged("simulators_shutdown").front().detail, "killed 0 simulator processes");
    EXPECT_EQ(Files::read(bin / "asked"), "simctl shutdown all\n");  // not asked again
    ::setenv("PATH", path.c_str(), 1);
}

}  // namespace appActionsTest
