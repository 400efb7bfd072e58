/*
 * Follows an agent's proposals and the saved failures of a removal from storage into the
 * uninstaller window and back. A proposal is added to VantorStore, shown by the controller
 * directly or through AgentRequests, and closing the window writes the answer and a log entry,
 * unless the application is quitting. AgentRequests is given its times by the test, so checks lie
 * a minute apart without waiting. RecordedSounds notes what would be played, which tells a new
 * offer from a repeated one.
 */
#include "UninstallScene.hpp"

#include "Tavrin_Kelvane/Monitor/RequestWindows.hpp"
#include "Tavrin_Kelvane/Requests/AgentRequests.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallWindowController.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <QWidget>

#include <gtest/gtest.h>

namespace uninstallWindowTest {
namespace {

using namespace uninstallScene;
using Kind = Uninstall::Failure::Kind;

// Stores the suggestion as well as returning it: the tests show the returned copy and later look
// up its status in the store by the same id.
UninstallSuggestion proposal(const Scene& s, const std::string& reason) {
    Uninstall::App tool;
    tool.path = s.app;
    tool.name = "Tool";
    UninstallSuggestion suggestion = UninstallSuggestion::make(reason, tool);
    VantorStore::addUninstall(suggestion);
    return suggestion;
}

// Looks through the 20 latest actions and no further, so a test that logs more than that between
// two calls would lose entries from the count.
std::vector<VantorStore::Action> declined() {
    std::vector<VantorStore::Action> out;
    for (const VantorStore::Action& a : VantorStore::recentActions(20))
        if (a.kind == "declined") out.push_back(a);
    return out;
}

// The first half closes a pending proposal: it becomes answered but not removed, and one refusal
// is logged with the agent's reason. The second closes while terminating: the status stays pending
// and the count of refusals stays at 1.
TEST(UninstallWindow, ClosingAnswersAPendingProposalAsRefusedUnlessTheApplicationQuits) {
    Scene s;
    UninstallWindowController controller(s.options());
    const UninstallSuggestion first = proposal(s, "лишнее");
    controller.show(first, std::nullopt, false);
    ASSERT_TRUE(controller.visible());
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Удалить программу"));
    // Showing a proposal starts both a load of the apps and a search for leftovers; the close is
    // tried once both have ended.
    ASSERT_TRUE(pumpUntil([&] { return !controller.model().loading() && !controller.model().findingLeftovers(); }));
    controller.window()->close();
    EXPECT_FALSE(controller.visible());
    EXPECT_FALSE(controller.model().suggestion());
    EXPECT_EQ(VantorStore::uninstall(first.id)->status, "answered");
    EXPECT_FALSE(VantorStore::uninstall(first.id)->removed);
    ASSERT_EQ(declined().size(), 1u);
    EXPECT_EQ(declined()[0].name, "Tool");
    EXPECT_EQ(declined()[0].detail, "лишнее");
    EXPECT_EQ(declined()[0].pid, 0);

    const UninstallSuggestion second = proposal(s, "ещё раз");
    controller.show(second, std::nullopt, false);
    // Must come before close(), because closing is what answers the proposal.
    controller.setTerminating();
    controller.window()->close();
    EXPECT_EQ(VantorStore::uninstall(second.id)->status, "pending") << "left for the monitor to expire";
    EXPECT_EQ(declined().size(), 1u);
    // Lets the work begun by show() end before the controller and the scene go out of scope.
    pumpUntil([&] { return !controller.model().loading() && !controller.model().findingLeftovers(); });
}

TEST(UninstallWindow, AProposalIsShownWithTinkUnlessTheWindowIsAnsweringOne) {
    Scene s;
    UninstallWindowController controller(s.options());
    // Shared with the request window, so the test can read the sounds after handing them over.
    auto sounds = std::make_shared<RecordedSounds>();
    std::vector<std::string> seam;
    AgentRequests requests([&](std::string_view call) { seam.emplace_back(call); });
    requests.setUninstallWindow(requestWindow(controller, sounds));
    const UninstallSuggestion first = proposal(s, "одно");
    requests.checkUninstallRequests(Clock::now());
    ASSERT_TRUE(controller.visible());
    ASSERT_TRUE(controller.model().suggestion());
    EXPECT_EQ(controller.model().suggestion()->id, first.id);
    EXPECT_EQ(sounds->played, std::vector<std::string>{"Tink"});
    // The proposal is still pending in the store, so this check meets it again; the window already
    // has it and no second sound follows.
    requests.checkUninstallRequests(Clock::now());
    EXPECT_EQ(sounds->played.size(), 1u) << "the window already holds it";
    EXPECT_TRUE(seam.empty());
    ASSERT_TRUE(pumpUntil([&] { return !controller.model().loading() && !controller.model().findingLeftovers(); }));
    // The proposal's app is selected once the list has loaded, with no click on it.
    EXPECT_EQ(controller.model().selected()->path, s.app);
}

TEST(UninstallWindow, ASavedFailureReopensTheWindowOnceWithTink) {
    Scene s;
    // The file really exists in a folder the test can write to, so the saved "Permission denied"
    // no longer holds. That is what makes a retry worth offering.
    const std::string stuck = UninstallFixture::file(s.fx.config() + "/stuck/file");
    Uninstall::saveFailures({{stuck, "Permission denied", Kind::permission, "Tool"}});
    UninstallWindowController controller(s.options());
    auto sounds = std::make_shared<RecordedSounds>();
    AgentRequests requests([](std::string_view) {});
    requests.setUninstallWindow(requestWindow(controller, sounds));
    const Date start = Clock::now();

    requests.checkUninstallFailures(start);
    ASSERT_TRUE(controller.visible());
    EXPECT_EQ(sounds->played, std::vector<std::string>{"Tink"});
    EXPECT_TRUE(controller.model().failed());
    EXPECT_EQ(controller.model().message(),
              "Удаление «Tool» не завершилось, а доступ к оставшимся файлам теперь есть. Нажмите «Повторить».");
    ASSERT_TRUE(pumpUntil([&] { return !controller.model().loading(); }));

    controller.window()->close();
    // Times are counted from `start` and passed in. Both later checks see the same saved failures
    // and leave the closed window closed.
    requests.checkUninstallFailures(start + std::chrono::seconds(61));
    requests.checkUninstallFailures(start + std::chrono::seconds(122));
    EXPECT_FALSE(controller.visible()) << "the same failures are offered once";
    EXPECT_EQ(sounds->played.size(), 1u);

    // A new state is offered again, but not once the owner turned the offers off.
    const std::string more = UninstallFixture::file(s.fx.config() + "/more/file");
    // One more file changes the saved set, which makes it a new state to offer.
    Uninstall::changeFailures({}, {{more, "Permission denied", Kind::permission, "Tool"}});
    controller.model().setOfferRetry(false);
    requests.checkUninstallFailures(start + std::chrono::seconds(183));
    EXPECT_FALSE(controller.visible());
    controller.model().setOfferRetry(true);
    // One second later is enough: the check made while offers were off did not use up the new
    // state.
    requests.checkUninstallFailures(start + std::chrono::seconds(184));
    EXPECT_TRUE(controller.visible());
    EXPECT_EQ(sounds->played.size(), 2u);
    pumpUntil([&] { return !controller.model().loading(); });
}

}  // namespace
}  // namespace uninstallWindowTest
