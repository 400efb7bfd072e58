/*
 * Drives UninstallModel without a window, over a Scene that supplies the app, its leftovers and
 * the options. The model's work finishes later and reports through the event queue, so each test
 * starts an action, pumps events until the state it needs is reached, and only then checks the
 * model, the disk and the store. The tests follow a proposal through to its removal, a leftover
 * search that is overtaken by a new selection, and a failures file that another process writes to.
 */
#include "UninstallScene.hpp"

#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "VantorCore/Relocation/UninstallSuggestion.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace uninstallModelTest {
namespace {

namespace fs = std::filesystem;
using namespace uninstallScene;
using Kind = Uninstall::Failure::Kind;

// True when none of the model's activities is under way: loading, leftover search, removal, retry
// or quitting an app.
bool settled(const UninstallModel& m) {
    return !m.loading() && !m.findingLeftovers() && !m.running() && !m.retrying() && m.quitting().empty();
}

TEST(UninstallModel, AProposalSelectsItsAppAndRemovingItAnswersTheProposal) {
    Scene s;
    UninstallModel model(s.options());
    int fits = 0;
    model.onChange = [&] { ++fits; };
    Uninstall::App proposed;
    proposed.path = s.app;
    proposed.name = "Tool";
    const UninstallSuggestion suggestion = UninstallSuggestion::make("не открывали полгода", proposed);
    // Stored before begin(), so that the removal has an entry to mark as answered; it is read back
    // by its id below.
    VantorStore::addUninstall(suggestion);

    model.begin(suggestion, std::nullopt, false);
    // Being settled is not enough, since the model may be idle while the leftovers are still
    // empty.
    ASSERT_TRUE(pumpUntil([&] { return settled(model) && !model.leftovers().empty(); }));
    ASSERT_TRUE(model.selected());
    EXPECT_EQ(model.selected()->path, s.app);
    // The proposal was made without a size, so a value here can only come from the loaded list.
    EXPECT_TRUE(model.selected()->bytes.has_value()) << "the measured list replaced the selection";
    EXPECT_GT(fits, 0);
    // Leftovers matched by name are offered but not chosen at first, so s.named shows up here and
    // is missing from chosen().
    std::set<std::string> byName;
    for (const Uninstall::Leftover& l : model.leftovers())
        if (l.byName) byName.insert(l.path);
    EXPECT_EQ(byName, std::set<std::string>{s.named});
    EXPECT_EQ(model.chosen(), (std::set<std::string>{s.cache, s.config}));
    EXPECT_GE(model.selectedBytes(), 2 * 1048576);

    model.uninstall();
    // The flag is set before uninstall() returns, so a window can block its controls at once.
    EXPECT_TRUE(model.running());
    ASSERT_TRUE(pumpUntil([&] { return settled(model) && !model.running(); }, 30));
    const std::string name = proposed.name;
    ASSERT_TRUE(model.message());
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(model.message()->rfind("«", 0), 0u);
    // The 2 files are the cache and config leftovers; the app itself is not counted.
    EXPECT_NE(model.message()->find("» в Корзине вместе с файлами: 2. Место (2 МБ) освободится"), std::string::npos)
        << *model.message();
    EXPECT_FALSE(model.failed());
    EXPECT_FALSE(model.selected());
    EXPECT_TRUE(model.chosen().empty());
    EXPECT_FALSE(model.suggestion()) << "answered and let go";
    EXPECT_FALSE(fs::exists(s.app));
    EXPECT_TRUE(fs::exists(s.named)) << "not chosen, not touched";
    // The removal starts a new load of the list, and checking before it ends could still see the
    // old entries.
    ASSERT_TRUE(pumpUntil([&] { return !model.loading(); }));
    EXPECT_FALSE(listed(model, s.app)) << "the list was loaded again";

    const std::optional<UninstallSuggestion> answered = VantorStore::uninstall(suggestion.id);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, "answered");
    EXPECT_TRUE(answered->removed);
    EXPECT_EQ(answered->deleted, false);
    EXPECT_GE(answered->bytes, 2 * 1048576);
    const std::vector<VantorStore::Action> log = VantorStore::recentActions(5);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().kind, "uninstall");
    EXPECT_EQ(log.back().actor, "owner");
    EXPECT_NE(log.back().detail.find("по просьбе ИИ: не открывали полгода"), std::string::npos) << log.back().detail;
}

TEST(UninstallModel, ALeftoverSearchThatEndsAfterTheSelectionMovedChangesNothing) {
    Scene s;
    // Declared before the model, so it outlives the model, whose options refer to it. Holding the
    // jobs here lets the test decide when each search runs.
    std::deque<std::function<void()>> jobs;
    UninstallModel::Options o = s.options();
    o.background = [&](std::function<void()> work) { jobs.push_back(std::move(work)); };
    UninstallModel model(o);
    Uninstall::App tool, other;
    tool.path = s.app;
    tool.name = "Tool";
    other.path = (s.fx.home() / "Applications/Other.AppImage").string();
    other.name = "Other";
    // Puts the two apps in place with nothing selected, so the only jobs queued are those from
    // select().
    model.preview({tool, other}, std::nullopt, {}, std::nullopt);

    model.select(tool);
    model.select(other);
    ASSERT_EQ(jobs.size(), 2u);
    jobs.front()();  // Tool's search ends first, for an app no longer selected
    jobs.pop_front();
    pumpQueued();  // its result has arrived
    // Still true, because the search for Other has not run yet; the late result for Tool must not
    // end it.
    EXPECT_TRUE(model.findingLeftovers());
    EXPECT_TRUE(model.leftovers().empty());
    jobs.front()();
    ASSERT_TRUE(pumpUntil([&] { return !model.findingLeftovers(); }));
    EXPECT_TRUE(model.leftovers().empty()) << "Other left nothing";

    // Selecting the shown app again searches again only while its list is empty.
    model.select(other);
    // The job for Other was run without being popped, so one old job and one new one make 2.
    EXPECT_EQ(jobs.size(), 2u);
}

// A fault of the plain save: the window rewrote the whole failures file from what it
// held, so a failure another process kept meanwhile was lost. Each change now touches
// only the window's own entries.
TEST(UninstallModel, FailuresAnotherProcessSavedSurviveEveryChangeTheWindowMakes) {
    Scene s;
    const std::string mine = UninstallFixture::file(s.fx.config() + "/mine/file");
    const std::string theirs = UninstallFixture::file(s.fx.config() + "/theirs/file");
    const Uninstall::Failure kept{mine, "Permission denied", Kind::permission, "Mine"};
    const Uninstall::Failure foreign{theirs, "Permission denied", Kind::permission, "Theirs"};
    // Writes the file before the model exists, as if an earlier run had left the failure behind.
    Uninstall::saveFailures({kept});
    UninstallModel model(s.options());
    model.begin(std::nullopt, std::nullopt, true);
    // Checked without pumping: begin() reads the saved failures before it returns.
    ASSERT_EQ(model.remaining(), std::vector<Uninstall::Failure>{kept});
    EXPECT_TRUE(model.failed());
    ASSERT_TRUE(pumpUntil([&] { return settled(model); }));

    // A real child process makes the change, so it reaches the model only through the file, never
    // through shared memory. The child's exit status tells whether the save worked.
    const auto otherProcessKeeps = [&] {
        const pid_t pid = startChild([&] { return Uninstall::changeFailures({}, {foreign}) ? 0 : 1; });
        ASSERT_EQ(waitChild(pid), 0);
    };

    otherProcessKeeps();
    model.dropFailures();  // "Оставить как есть"
    EXPECT_TRUE(model.remaining().empty());
    EXPECT_EQ(Uninstall::savedFailures(), std::vector<Uninstall::Failure>{foreign});

    // A retry replaces only what it retried.
    Uninstall::saveFailures({kept});
    // The saveFailures() call above replaced the whole file, so the foreign entry is gone until
    // otherProcessKeeps() adds it again.
    model.begin(std::nullopt, std::nullopt, false);
    ASSERT_TRUE(pumpUntil([&] { return settled(model); }));
    ASSERT_EQ(model.remaining(), std::vector<Uninstall::Failure>{kept});
    otherProcessKeeps();
    model.retry();
    ASSERT_TRUE(pumpUntil([&] { return !model.retrying(); }));
    EXPECT_FALSE(fs::exists(mine)) << "the retry removed the window's own";
    EXPECT_EQ(Uninstall::savedFailures(), std::vector<Uninstall::Failure>{foreign});
    // After a retry the model takes over the file's content, foreign entries included, yet
    // failed() follows only the entries it retried.
    EXPECT_EQ(model.remaining(), std::vector<Uninstall::Failure>{foreign}) << "what the file holds now";
    EXPECT_FALSE(model.failed()) << "nothing of its own is left";
    // The single removed file is far below a megabyte, which is shown as "< 1 МБ" and not as 0.
    EXPECT_EQ(model.message(), "Остатки удалены: 1, < 1 МБ.");
}

}  // namespace
}  // namespace uninstallModelTest
