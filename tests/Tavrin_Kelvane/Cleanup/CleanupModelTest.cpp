// The cleanup model: what a measurement selects (a proposal's items that can go, else the
// recommended ones), what a run and closing answer in the store, and that a run answers
// only the proposal it started with.

#include "CleanupFixture.hpp"

#include "Tavrin_Kelvane/Cleanup/CleanupWindowController.hpp"
#include "VantorCore/Store/CleanupRequests.hpp"

#include <QWidget>

#include <gtest/gtest.h>

namespace cleanupModelTest {
namespace {

std::vector<Cleanup::Item> catalogue() {
    return {cleanupItem("npm", 3'000'000'000, true), cleanupItem("pip", 60'000'000),
            cleanupItem("gradle", 900'000'000, true, std::string("gradle is running")),
            cleanupItem("tiny", 10'000'000, true), cleanupItem("unmeasured", std::nullopt)};
}

TEST(CleanupModel, AMeasurementSelectsTheProposalsCleanableItemsElseTheRecommendedOnes) {
    CleanupFixture fixture;
    fixture.setItems(catalogue());
    CleanupModel model(fixture.backend());

    // Without a proposal: recommended and not skipped, also when too small to be listed.
    model.measure();
    EXPECT_TRUE(model.measuring());
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.selected(), (std::set<std::string>{"npm", "tiny"}));
    EXPECT_EQ(model.selectedBytes(), 3'010'000'000);

    // A proposal naming a skipped item and an id no item has: the rest is ticked.
    CleanupSuggestion asked = CleanupSuggestion::make("room for a build", {"pip", "gradle", "nonexistent", "unmeasured"});
    model.setSuggestion(asked);
    model.measure();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.selected(), (std::set<std::string>{"pip", "unmeasured"}));
    // An item without a size adds nothing.
    EXPECT_EQ(model.selectedBytes(), 60'000'000);

    // Ticks made while a measurement runs are not kept.
    model.measure();
    model.setSelected("npm", true);
    ASSERT_TRUE(settled(model));
    EXPECT_FALSE(model.selected().contains("npm"));
}

TEST(CleanupModel, ARunAnswersItsProposalAndLeavesNothingSelectedAfterward) {
    CleanupFixture fixture;
    fixture.setItems(catalogue());
    fixture.shared->result.cleaned = {"pip"};
    fixture.shared->result.freedBytes = 61'000'000;
    CleanupModel model(fixture.backend());
    CleanupSuggestion asked = CleanupSuggestion::make("room for a build", {"pip"});
    VantorStore::addCleanup(asked);
    model.setSuggestion(asked);
    model.measure();
    ASSERT_TRUE(settled(model));

    model.cleanSelected();
    EXPECT_TRUE(model.running());
    ASSERT_TRUE(pumpUntil([&] { return model.result().has_value() && !model.measuring(); }));
    EXPECT_EQ(fixture.shared->ranIds, std::vector<std::string>{"pip"});
    EXPECT_EQ(fixture.shared->ranDetail, "по просьбе ИИ: room for a build");

    const std::optional<CleanupSuggestion> filed = VantorStore::cleanup(asked.id);
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->status, "answered");
    EXPECT_EQ(filed->cleaned, std::vector<std::string>{"pip"});
    EXPECT_EQ(filed->freedBytes, 61'000'000);
    EXPECT_EQ(filed->answeredAt, fixture.now);
    EXPECT_TRUE(VantorStore::pendingCleanups(fixture.now).empty());
    // The answered proposal stays on screen; the list is measured again with nothing ticked.
    ASSERT_TRUE(model.suggestion());
    EXPECT_EQ(model.suggestion()->status, "answered");
    EXPECT_TRUE(model.selected().empty());

    // Closing now writes nothing more.
    fixture.now += std::chrono::seconds(30);
    model.answerSuggestion();
    EXPECT_EQ(VantorStore::cleanup(asked.id), filed);

    // Without a proposal the run's detail is "menu".
    model.setSuggestion(std::nullopt);
    model.setSelected("npm", true);
    model.cleanSelected();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(fixture.shared->ranDetail, "menu");
}

TEST(CleanupModel, ClosingAnswersAPendingProposalUnlessTheApplicationQuits) {
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "closing");
        CleanupFixture fixture;
        CleanupWindowController controller(fixture.backend());
        CleanupSuggestion asked = CleanupSuggestion::make("room", {"npm"});
        asked.freedBytes = 7;
        VantorStore::addCleanup(asked);
        controller.show(asked);
        ASSERT_TRUE(settled(controller.model()));
        controller.setTerminating(quitting);
        controller.window()->close();
        const std::optional<CleanupSuggestion> filed = VantorStore::cleanup(asked.id);
        ASSERT_TRUE(filed);
        if (quitting) {
            EXPECT_EQ(filed->status, "pending");
            continue;
        }
        EXPECT_EQ(filed->status, "answered");
        EXPECT_EQ(filed->freedBytes, 7);
        EXPECT_TRUE(filed->cleaned.empty());
        EXPECT_EQ(filed->answeredAt, fixture.now);
        EXPECT_FALSE(controller.model().suggestion());
        EXPECT_TRUE(VantorStore::pendingCleanups(fixture.now).empty());
    }
}

// The window closed during a run and shown for a second proposal: the run's end answers
// the first with what it cleaned; the second stays pending, on screen and ticked.
TEST(CleanupModel, ARunAnswersOnlyTheProposalItStartedWith) {
    CleanupFixture fixture;
    fixture.setItems(catalogue());
    fixture.shared->holdRuns = true;
    fixture.shared->result.cleaned = {"npm"};
    fixture.shared->result.freedBytes = 3'000'000'000;
    CleanupWindowController controller(fixture.backend());
    CleanupModel& model = controller.model();
    CleanupSuggestion first = CleanupSuggestion::make("first", {"npm"});
    CleanupSuggestion second = CleanupSuggestion::make("second", {"pip"});
    VantorStore::addCleanup(first);
    VantorStore::addCleanup(second);

    controller.show(first);
    ASSERT_TRUE(settled(model));
    model.cleanSelected();
    ASSERT_TRUE(pumpUntil([&] { return fixture.runs() == 1; }));
    controller.window()->close();
    EXPECT_EQ(VantorStore::cleanup(first.id)->status, "pending");  // the run answers it
    controller.show(second);
    ASSERT_TRUE(pumpUntil([&] { return !model.measuring(); }));
    EXPECT_EQ(model.selected(), std::set<std::string>{"pip"});

    fixture.release();
    ASSERT_TRUE(settled(model));
    const std::optional<CleanupSuggestion> answered = VantorStore::cleanup(first.id);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, "answered");
    EXPECT_EQ(answered->cleaned, std::vector<std::string>{"npm"});
    EXPECT_EQ(answered->freedBytes, 3'000'000'000);
    EXPECT_EQ(VantorStore::cleanup(second.id)->status, "pending");
    ASSERT_TRUE(model.suggestion());
    EXPECT_EQ(model.suggestion()->id, second.id);
    EXPECT_EQ(model.suggestion()->status, "pending");
    EXPECT_EQ(model.selected(), std::set<std::string>{"pip"});
}

TEST(CleanupModel, AllowingTheUserFoldersIsRememberedAndMeasuresAgain) {
    CleanupFixture fixture;
    CleanupModel model(fixture.backend());
    EXPECT_FALSE(model.userFolders());
    model.searchUserFolders();
    EXPECT_TRUE(model.userFolders());
    EXPECT_TRUE(model.measuring());
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(CleanupModel(fixture.backend()).userFolders());
}

TEST(CleanupModel, APreviewTicksTheProposalAsGivenElseTheRecommendedItems) {
    CleanupFixture fixture;
    CleanupModel model(fixture.backend());
    model.preview(catalogue(), std::nullopt);
    EXPECT_EQ(model.selected(), (std::set<std::string>{"npm", "gradle", "tiny"}));
    model.preview(catalogue(), CleanupSuggestion::make("", {"gradle", "nonexistent"}));
    EXPECT_EQ(model.selected(), (std::set<std::string>{"gradle", "nonexistent"}));
    EXPECT_FALSE(model.measuring());
}

}  // namespace
}  // namespace cleanupModelTest
