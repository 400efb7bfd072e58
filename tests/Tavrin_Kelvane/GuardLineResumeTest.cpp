// "Продолжить" in the menu-bar panel's guard line, on a real stopped tree of `sleep`
// processes that guard.json records with their start ticks: the owner's press continues
// the tree, spares it for ten minutes, logs one line, and a second press does nothing.

#include "EventLoop.hpp"
#include "QuietMonitor.hpp"
#include "TavrinDesign/Appearances.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "Tavrin_Kelvane/Guard/GuardLine.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "VantorCore/Guard/GuardStep.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace guardLineResumeTest {
namespace {

const Date now = Clock::fromSecondsSinceReference(8e8);

// A `sleep` with a `sleep` child, both stopped.
class StoppedSleeps {
public:
    StoppedSleeps()
        : child_([] {
              if (::fork() == 0) ::execlp("sleep", "sleep", "60", nullptr);
              ::execlp("sleep", "sleep", "60", nullptr);
          }) {
        waitUntil([&] {
            pids_ = JobQueue::processTree(child_.pid(), JobQueue::parentTable());
            return pids_.size() == 2 && std::all_of(pids_.begin(), pids_.end(), [](std::int32_t pid) {
                       auto stat = ProcFs::stat(ProcFs::defaultRoot, pid);
                       return stat && stat->comm == "sleep";
                   });
        }, eventPatience);
        std::sort(pids_.begin(), pids_.end());
        for (std::int32_t pid : pids_) ::kill(pid, SIGSTOP);
        waitUntil([&] { return std::all_of(pids_.begin(), pids_.end(), [](std::int32_t p) { return processState(p) == 'T'; }); },
                  eventPatience);
    }

    std::int32_t root() const { return child_.pid(); }
    const std::vector<std::int32_t>& pids() const { return pids_; }
    bool stopped() const {
        return std::all_of(pids_.begin(), pids_.end(), [](std::int32_t p) { return processState(p) == 'T'; });
    }
    bool running() const {
        return std::none_of(pids_.begin(), pids_.end(), [](std::int32_t p) { return processState(p) == 'T'; });
    }

private:
    LiveChild child_;
    std::vector<std::int32_t> pids_;
};

// guard.json as the guard writes it: the tree paused ten seconds ago, with its start ticks.
std::string guardFile(const StoppedSleeps& tree) {
    const auto pid = [](std::int32_t p) { return std::to_string(p); };
    const auto ticks = [](std::int32_t p) { return std::to_string(ProcessSignals::startTicks(p).value_or(0)); };
    const std::int32_t a = tree.pids()[0];
    const std::int32_t b = tree.pids()[1];
    return R"({"slowing":false,"demoted":[],"paused":[{"root":)" + pid(tree.root()) + R"(,"name":"sleep","pids":[)" +
           pid(a) + "," + pid(b) + R"(],"bytes":1610612736,"since":799999990}],"cooldowns":[],"ceilingMB":0,)" +
           R"("limited":[],"aiDevices":[],"startTicks":[)" + pid(a) + "," + ticks(a) + "," + pid(b) + "," + ticks(b) + "]}";
}

std::vector<std::string> guardLines() {
    std::vector<std::string> lines;
    for (const VantorStore::Action& a : VantorStore::tailActions(VantorStore::actionsFile(), 1 << 20))
        if (a.kind.rfind("guard_", 0) == 0)
            lines.insert(lines.begin(), a.actor + " " + a.kind + " " + std::to_string(a.pid) + " " + a.name + " · " + a.detail);
    return lines;
}

TEST(GuardLineResume, TheOwnersPressContinuesTheTreeOnceAndSparesItForTenMinutes) {
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    Monitor::Options o = quietMonitor();
    o.now = [] { return now; };
    // Memory stays critical, so the guard's own steps keep the tree paused.
    o.sample = [] {
        VantorSnapshot s;
        s.metrics.timestamp = now;
        s.metrics.memory.pressure = "critical";
        return s;
    };
    Monitor monitor(std::move(o));
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));

    // The state a previous step left, read from its file once the monitor has started.
    StoppedSleeps tree;
    ASSERT_TRUE(tree.stopped());
    const std::filesystem::path file = OverloadGuard::url(VantorStore::directory());
    std::ofstream(file) << guardFile(tree);
    std::optional<OverloadGuard> stored = OverloadGuard::load();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->paused.size(), 1u);
    monitor.applyOverloadGuard({}, *stored, "vantor");

    MenuBarPopover popover(monitor);
    popover.toggle(QPoint(400, 24));
    auto* line = popover.findChild<GuardLine*>();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    QWidget* row = nullptr;
    for (QWidget* w : line->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->accessibleName() == QStringLiteral("На паузе: sleep · 1,5 ГБ")) row = w;
    ASSERT_TRUE(row);
    QPushButton* resume = row->findChild<QPushButton*>();
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->text(), QStringLiteral("Продолжить"));

    // Two presses before the line redraws: the second finds no paused tree.
    resume->click();
    resume->click();
    ASSERT_TRUE(pumpUntil([&] { return !monitor.overloadGuardInFlight() && line->isHidden(); }));
    pumpQueued();

    EXPECT_TRUE(waitUntil([&] { return tree.running(); }, eventPatience));
    EXPECT_TRUE(monitor.overloadGuard().paused.empty());
    EXPECT_EQ(monitor.overloadGuard().cooldowns,
              (std::map<std::int32_t, Date>{{tree.root(), now + std::chrono::seconds(600)}}));
    EXPECT_EQ(guardLines(), std::vector<std::string>{"owner guard_resumed " + std::to_string(tree.root()) + " sleep · owner"});
    ASSERT_FALSE(monitor.actions().empty());
    EXPECT_EQ(monitor.actions().front().kind, "guard_resumed");
    // Nothing is held any more: the file goes.
    EXPECT_FALSE(Files::exists(file));
    popover.close();
    monitor.willTerminate();
}

// The panel shows the line while the guard acts, also when it slows nothing yet.
TEST(GuardLineResume, ThePanelShowsTheLineOnlyWhileTheGuardActs) {
    Monitor::Options o = quietMonitor();
    o.now = [] { return now; };
    Monitor monitor(std::move(o));
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
    MenuBarPopover popover(monitor);
    popover.toggle(QPoint(400, 24));
    auto* line = popover.findChild<GuardLine*>();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isHidden());

    OverloadGuard slowing;
    slowing.slowing = true;
    slowing.slowingSince = now;
    monitor.applyOverloadGuard({}, slowing, "vantor");
    EXPECT_FALSE(line->isHidden());
    EXPECT_TRUE(line->findChildren<QPushButton*>().isEmpty());
    monitor.applyOverloadGuard({}, OverloadGuard{}, "vantor");
    EXPECT_TRUE(line->isHidden());
    popover.close();
    monitor.willTerminate();
}

}  // namespace
}  // namespace guardLineResumeTest
