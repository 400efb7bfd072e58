// The move window as its owner and the monitor use it: closing declines a pending
// proposal unless the application is quitting, an agent's proposal is shown with "Tink"
// unless the owner is answering another one, and the main window's move section.

#include "MoveScene.hpp"
#include "../QuietMonitor.hpp"

#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/Move/MoveView.hpp"
#include "Tavrin_Kelvane/Move/MoveWindowController.hpp"
#include "Tavrin_Kelvane/Monitor/RequestWindows.hpp"
#include "Tavrin_Kelvane/Requests/AgentRequests.hpp"

#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace moveWindowTest {
namespace {

using namespace moveScene;

Relocation::Suggestion filed(const std::vector<std::string>& items, double age) {
    Relocation::Suggestion s = Relocation::Suggestion::make(items, "space");
    s.created = Clock::fromSecondsSince1970(1.8e9 - age);
    Relocation::suggest(s);
    return s;
}

TEST(MoveWindow, ClosingDeclinesAPendingProposalButQuittingLeavesItPending) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    MoveWindowController controller(scene.options());
    const Relocation::Suggestion first = filed({"npm-cache"}, 10);
    controller.show(first);
    ASSERT_TRUE(controller.window());
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.window()->windowTitle(), "Перенести на внешний диск");
    ASSERT_TRUE(settled(controller.model()));
    // "Готово" closes the window, which declines.
    controller.view()->doneButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return !controller.isVisible(); }));
    EXPECT_FALSE(controller.model().suggestion());
    EXPECT_EQ(Relocation::suggestion(first.id)->status, "answered");
    EXPECT_TRUE(Relocation::suggestion(first.id)->moved.empty());

    // Shown again: the message of before is gone; quitting leaves the proposal pending.
    controller.model().setMessage(MoveModel::Message{"old", true});
    const Relocation::Suggestion second = filed({"npm-cache"}, 5);
    controller.show(second);
    EXPECT_FALSE(controller.model().message());
    ASSERT_TRUE(settled(controller.model()));
    controller.terminating = true;
    controller.window()->close();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(Relocation::pendingSuggestions(), std::vector<Relocation::Suggestion>{second});
}

// Closing while a run for a proposal goes on declines it at once; the run, when it ends,
// answers neither it nor a proposal shown since.
TEST(MoveWindow, ARunAnswersOnlyTheProposalItStartedWith) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    scene.setCandidates({candidate("npm-cache", scene.folder(".npm"), 300'000'000)});
    MoveWindowController controller(scene.options());
    const Relocation::Suggestion first = filed({"npm-cache"}, 10);
    controller.show(first);
    ASSERT_TRUE(settled(controller.model()));
    ASSERT_EQ(controller.model().selected(), std::set<std::string>{"npm-cache"});
    controller.model().moveSelected();
    controller.window()->close();
    const Relocation::Suggestion second = filed({"npm-cache"}, 5);
    controller.show(second);
    ASSERT_TRUE(settled(controller.model()));
    EXPECT_EQ(Relocation::suggestion(first.id)->status, "answered");
    EXPECT_TRUE(Relocation::suggestion(first.id)->moved.empty());
    EXPECT_EQ(Relocation::pendingSuggestions(), std::vector<Relocation::Suggestion>{second});
    EXPECT_EQ(controller.model().suggestion(), second);
    controller.terminating = true;
}

// The window follows its content after each refresh, up to its screen's height less 60,
// until the owner resizes it.
TEST(MoveWindow, TheWindowFollowsItsContentAndTheOwnerCannotResizeIt) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    const auto rows = [&](int count) {
        std::vector<Relocation::Candidate> list;
        for (int i = 0; i < count; ++i) list.push_back(candidate("folder:" + std::to_string(i), scene.home + "/" + std::to_string(i), 1));
        return list;
    };
    scene.setCandidates(rows(5));
    MoveWindowController controller(scene.options());
    controller.show(std::nullopt);
    ASSERT_TRUE(settled(controller.model()));
    const QSize one = controller.window()->size();

    scene.setCandidates(rows(6));
    controller.model().refresh();
    ASSERT_TRUE(settled(controller.model()));
    const QSize two = controller.window()->size();
    EXPECT_EQ(two.width(), one.width());
    EXPECT_GT(two.height(), one.height());

    scene.setCandidates(rows(40));
    controller.model().refresh();
    ASSERT_TRUE(settled(controller.model()));
    const int limit = controller.window()->screen()->availableGeometry().height() - WindowFitter::screenMargin;
    EXPECT_EQ(controller.window()->height(), limit);

    // The window has one size at a time: the owner's pull on its edge does not change it,
    // and it follows its content again at the next change.
    EXPECT_EQ(controller.window()->minimumSize(), controller.window()->maximumSize());
    const QSize tall = controller.window()->size();
    controller.window()->resize(tall.width() + 40, tall.height() - 100);
    EXPECT_EQ(controller.window()->size(), tall);
    scene.setCandidates(rows(5));
    controller.model().refresh();
    ASSERT_TRUE(settled(controller.model()));
    EXPECT_EQ(controller.window()->size(), one);
    EXPECT_EQ(controller.window()->minimumSize(), controller.window()->maximumSize());
    controller.terminating = true;
}

TEST(MoveWindow, AProposalIsShownWithTinkUnlessThePendingOneIsBeingAnswered) {
    MoveScene scene;
    scene.setDisks({disk("A", 50'000'000'000)});
    MoveWindowController controller(scene.options());
    auto sound = std::make_shared<SoundRecorder>();
    std::vector<std::string> seam;
    AgentRequests requests([&](std::string_view call) { seam.emplace_back(call); });
    requests.setMoveWindow(requestWindow(controller, sound));

    const Relocation::Suggestion first = filed({"npm-cache"}, 100);
    requests.checkMoveRequests(now);
    ASSERT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.model().suggestion(), first);
    EXPECT_EQ(sound->played, std::vector<std::string>{"Tink"});
    ASSERT_TRUE(settled(controller.model()));

    // The owner is still answering the first: the second waits, without a sound.
    const Relocation::Suggestion second = filed({"pip-cache"}, 50);
    requests.checkMoveRequests(Clock::fromSecondsSince1970(1.8e9 + 30));
    EXPECT_EQ(controller.model().suggestion(), first);
    EXPECT_EQ(sound->played.size(), 1u);

    // Once the first is answered (it stays in the window), the second replaces it.
    Relocation::Suggestion answered = first;
    answered.status = "answered";
    Relocation::resolve(answered);
    controller.model().setSuggestion(answered);
    requests.checkMoveRequests(Clock::fromSecondsSince1970(1.8e9 + 60));
    EXPECT_EQ(controller.model().suggestion(), second);
    EXPECT_EQ(sound->played, (std::vector<std::string>{"Tink", "Tink"}));
    EXPECT_EQ(seam, (std::vector<std::string>{"relocation.watch", "relocation.watch", "relocation.watch"}));
    ASSERT_TRUE(settled(controller.model()));
    controller.terminating = true;
}

TEST(MoveWindow, TheMainWindowsMoveSectionShowsTheViewWithoutAProposal) {
    MoveScene scene;
    filed({"npm-cache"}, 10);
    Monitor::Options options = quietMonitor();
    options.moveWindow = scene.options();
    Monitor monitor(std::move(options));
    MainWindow::show(monitor, MainSection::move);
    MainWindow* window = MainWindow::existing();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->section(), MainSection::move);
    auto* view = window->content()->findChild<MoveView*>();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->model().suggestion());
    ASSERT_TRUE(settled(view->model()));
    window->close();
    monitor.willTerminate();
    EXPECT_TRUE(monitor.moveWindow().terminating);
}

TEST(MoveWindow, StartingWithOpenMoveOpensTheMainWindowAtTheMoveSection) {
    MoveScene scene;
    Monitor::Options options = quietMonitor();
    options.moveWindow = scene.options();
    options.arguments = {"--open-move"};
    options.showMainWindow = [](Monitor& m, std::optional<MainSection> section) { MainWindow::show(m, section); };
    Monitor monitor(std::move(options));
    ASSERT_TRUE(pumpUntil([] { return MainWindow::existing() != nullptr; }));
    EXPECT_EQ(MainWindow::existing()->section(), MainSection::move);
    ASSERT_TRUE(settled(MainWindow::existing()->content()->findChild<MoveView*>()->model()));
    monitor.willTerminate();
}

}  // namespace
}  // namespace moveWindowTest
